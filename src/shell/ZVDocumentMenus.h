#pragma once
// The menus of a document window — File, Edit, View, Layer and Help, each found by its object
// name — with the action names and tags their items carry, and the application's responder
// at the end of every window's chain (new, open, quit, recent documents; the application
// delegate adds its own actions to it).
//
// Shortcuts are the platform's standard keys. Keys the canvas handles itself — letters alone,
// digits, arrows, Delete, Space, Escape — are never given to an item, so each key acts once.
#include "platform/ui/ResponderChain.h"

#include <QStringList>

class QMenuBar;
class ZVDocumentWindow;

namespace ZVDocumentMenus {
// Tags the menus' handlers tell items apart by.
inline constexpr int kFocusToggleTag = 102;
inline constexpr int kCopyTextCode1Tag = 200;
inline constexpr int kCopyTextCode2Tag = 201;
inline constexpr int kEffectLayerTag = 501;
inline constexpr int kTextToPathTag = 502;
inline constexpr int kUseAsMaskTag = 503;
// View > Panels: the item of panel p carries kPanelTagBase + p (ZVDocumentWindow::Panel).
inline constexpr int kPanelTagBase = 300;
// Edit > Drawing Code: the item of form f (0 a drawing method, 1 shape layers) carries
// kCodeDrawTypeTagBase + f.
inline constexpr int kCodeDrawTypeTagBase = 600;

void buildMenus(ZVDocumentWindow& window, QMenuBar& bar, ui::ResponderChain& chain);
// The application's responder (made on first use).
ui::ActionTable* applicationResponder();
// The example documents "Load Example" lists (file paths; the titles are their base names).
void setExampleDocuments(const QStringList& paths);
const QStringList& exampleDocuments();
} // namespace ZVDocumentMenus
