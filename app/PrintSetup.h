#pragma once

#include <memory>

class QPrinter;
class QSettings;
class QWidget;

// The printer that File Print, Print Preview and Print Setup share for the
// whole run, and the preview's page count kept in the settings store.
class PrintSetup {
public:
    PrintSetup();
    ~PrintSetup();

    QPrinter* printer() const { return device.get(); }

    // File Print Setup: the page set-up dialog of the system's printer.
    void OnFilePrintSetup(QWidget* owner);

    void read(QSettings& settings);
    void write(QSettings& settings) const;

private:
    std::unique_ptr<QPrinter> device;
    int previewPages = 1;
};
