#pragma once

#include <functional>
#include <string>
#include <vector>

// What an application framework's document gives: the path, the title, the
// modified flag, and a way to tell every view to redraw. Front ends observe a
// document through the two listener lists.
class DocumentBase {
public:
    using Listener = std::function<void()>;

    DocumentBase() = default;
    DocumentBase(const DocumentBase&) = delete;
    DocumentBase& operator=(const DocumentBase&) = delete;
    virtual ~DocumentBase() = default;

    bool IsModified() const { return modified; }
    void SetModifiedFlag(bool value = true);

    const std::string& GetPathName() const { return pathName; }
    void SetPathName(const std::string& path);
    // "Untitled" until the document has a path, then the path's file name.
    std::string GetTitle() const;

    // Every registered view redraws.
    void UpdateAllViews();

    // Listeners are called on UpdateAllViews, and when the modified flag or
    // the path changes. The returned id removes the listener again.
    int addViewListener(Listener listener);
    int addStateListener(Listener listener);
    // Called after every game the document plays, in a batch too, before the
    // views are asked to redraw.
    int addGameListener(Listener listener);
    void removeListener(int id);

protected:
    void gamePlayed()
    {
        if (!gameListeners.empty())
            notify(gameListeners);
    }

private:
    void notify(const std::vector<std::pair<int, Listener>>& list);

    bool modified = false;
    std::string pathName;
    int nextListenerId = 1;
    std::vector<std::pair<int, Listener>> viewListeners;
    std::vector<std::pair<int, Listener>> stateListeners;
    std::vector<std::pair<int, Listener>> gameListeners;
};
