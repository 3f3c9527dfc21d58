/*
 * Keeps a document's path and modified flag and calls registered listeners when either changes or
 * a redraw is asked for. Three listener lists share one id counter, so a single id is enough to
 * take a listener out again, and calls run in order of registration.
 */
#include "document/DocumentBase.h"

#include <algorithm>

void DocumentBase::SetModifiedFlag(bool value)
{
    if (modified == value)
        return;
    // Stored before the listeners run, so one that reads the flag sees the new value, and one that
    // sets the same value again returns above instead of recursing.
    modified = value;
    notify(stateListeners);
}

void DocumentBase::SetPathName(const std::string& path)
{
    if (pathName == path)
        return;
    pathName = path;
    notify(stateListeners);
}

std::string DocumentBase::GetTitle() const
{
    if (pathName.empty())
        return "Untitled";
    const auto slash = pathName.find_last_of('/');
    // With "runs/a.nol" the last slash is at 4, so the title is "a.nol".
    return slash == std::string::npos ? pathName : pathName.substr(slash + 1);
}

void DocumentBase::UpdateAllViews()
{
    notify(viewListeners);
}

int DocumentBase::addViewListener(Listener listener)
{
    const int id = nextListenerId++;
    viewListeners.emplace_back(id, std::move(listener));
    return id;
}

int DocumentBase::addStateListener(Listener listener)
{
    const int id = nextListenerId++;
    stateListeners.emplace_back(id, std::move(listener));
    return id;
}

int DocumentBase::addGameListener(Listener listener)
{
    const int id = nextListenerId++;
    gameListeners.emplace_back(id, std::move(listener));
    return id;
}

void DocumentBase::removeListener(int id)
{
    std::erase_if(viewListeners, [id](const auto& entry) { return entry.first == id; });
    std::erase_if(stateListeners, [id](const auto& entry) { return entry.first == id; });
    std::erase_if(gameListeners, [id](const auto& entry) { return entry.first == id; });
}

void DocumentBase::notify(const std::vector<std::pair<int, Listener>>& list)
{
    // A listener may add or remove listeners while it runs (a view closing
    // its window): walk a copy, and skip any entry removed meanwhile.
    const auto listeners = list;
    for (const auto& entry : listeners) {
        const bool stillThere = std::any_of(list.begin(), list.end(),
                                            [&](const auto& live) { return live.first == entry.first; });
        // Calling an empty std::function would throw, so such an entry is passed over.
        if (stillThere && entry.second)
            entry.second();
    }
}
