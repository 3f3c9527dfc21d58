// CMainFrame's File Export: the plot the user clicked, as a picture.

#include "app/MainFrm.h"

#include "app/DocWindow.h"
#include "app/ExportCommand.h"
#include "app/Modal.h"
#include "views/ChildFrm.h"
#include "views/Nolvaview.h"
#include "views/PaintSurface.h"
#include "views/PlotFrame.h"
#include "views/SpaceView.h"

// Exports the active view of the active document window: the view's type chooses a name, and its
// OnDraw() is wrapped as a drawing that goes to runExport() with the size on screen. A view of
// another type gets a message and nothing is exported.
void CMainFrame::OnFileExport()
{
    CDocWindow* window = activeDocWindow();
    if (!window || !window->childFrame())
        return;
    QWidget* view = window->childFrame()->activeView();
    Exportable what;
    if (auto* vowels = qobject_cast<CVornixView*>(view)) {
        what.name = QStringLiteral("vowels");
        // The lambda keeps a bare pointer to the view, so the picture must not be drawn once the
        // view is gone.
        what.picture = plotDrawing([vowels](PaintSurface& s) { vowels->OnDraw(s); });
    } else if (auto* space = qobject_cast<CSpaceView*>(view)) {
        what.name = QStringLiteral("agents");
        what.picture = plotDrawing([space](PaintSurface& s) { space->OnDraw(s); });
    } else {
        showMessage(this, QMessageBox::Information,
                    tr("Click the plot to export first: the agents or either vowel plot. The "
                       "History and Vowel System windows export with their own Export button."));
        return;
    }
    what.screenSize = view->size();
    runExport(this, what);
}
