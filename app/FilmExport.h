#pragma once

#include <QDialog>

#include "views/FilmRenderer.h"

class CMainFrame;
class CVornixDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// File > Export Film: how many games to play, a frame every how many games,
// the frame rate, the size and what the frames show, and the file (MP4, or
// an animated GIF for a name ending in .gif).
// Frames a film from the window may have (an hour at 10 frames a second).
constexpr long long maxFilmFrames = 36000;

class CFilmDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFilmDialog(QWidget* parent = nullptr);

    int games() const;
    int every() const;
    FilmOptions options() const;
    QString path() const;

    // For the tests and for a caller that knows what it wants.
    void set(int games, int every, const FilmOptions& options, const QString& path);

    void accept() override;

private:
    void browse();
    void showEstimate();

    QSpinBox* gamesBox;
    QSpinBox* everyBox;
    QSpinBox* rateBox;
    QComboBox* sizeBox;
    QComboBox* layoutBox;
    QLineEdit* pathEdit;
    QLabel* estimate;
};

// Plays the games on the document (as Multiple does, every game as it would
// be played anyway) and writes the film of them; reports what went wrong.
void exportFilm(CMainFrame& frame, CVornixDoc& doc);
