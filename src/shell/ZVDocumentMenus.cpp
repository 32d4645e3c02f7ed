/*
 * Builds the menu bar of a document window and supplies the action table shared by the whole
 * application. A menu item carries only an action name and sometimes a tag or a path. When it is
 * chosen, the responder chain looks the name up in its linked tables, and the matching handler
 * runs. The names are compared as plain strings, so a name here must match the one registered in a
 * table exactly. Open Recent and Load Example are refilled each time they open, from lists kept
 * outside the menus, while the other menus are built once.
 */
#include "shell/ZVDocumentMenus.h"

#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace ZVDocumentMenus {

namespace {

// Makes the table of actions that need no particular window. Each entry pairs a name with a
// handler and, for some, a validator whose result decides whether the item is enabled. The
// handlers hold a reference to the shared controller rather than a copy, so that controller must
// live as long as the table.
ui::ActionTable* makeApplicationResponder() {
    auto* table = new ui::ActionTable;
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    table->add(QStringLiteral("newDocument:"), [&controller](QAction*) { controller.newDocument(); });
    // The current document goes along so that the panel can be tied to the window the user is
    // working in.
    table->add(QStringLiteral("openDocument:"),
               [&controller](QAction* sender) { controller.openDocumentWithPanel(controller.currentDocument()); });
    // Quitting has two steps: the controller's terminate() runs first, and the event loop ends
    // only if it returns true. A false result leaves the application running.
    table->add(QStringLiteral("terminate:"), [&controller](QAction*) {
        if (controller.terminate())
            QApplication::quit();
    });
    // The second function is the validator: Clear Menu is greyed while the recent list is empty.
    table->add(QStringLiteral("clearRecentDocuments:"), [&controller](QAction*) { controller.clearRecentDocuments(); },
               [&controller](QAction*) { return !controller.recentDocumentURLs().isEmpty(); });
    // The path travels in the item's data, put there by rebuildRecentMenu. A call without a sender
    // has no path and does nothing. The validator looks at the disk, so an entry whose file was
    // moved or deleted stays listed but cannot be chosen.
    table->add(QStringLiteral("openRecentDocument:"),
               [&controller](QAction* sender) {
                   if (sender)
                       controller.openDocument(sender->data().toString(), controller.currentDocument());
               },
               [](QAction* item) { return QFileInfo::exists(item->data().toString()); });
    // Examples open as untitled copies: editing one never touches the bundle's file.
    table->add(QStringLiteral("loadExample:"), [&controller](QAction* sender) {
        // The path comes from the item's data, as for recent files, so without a sender there is
        // nothing to open.
        if (sender)
            controller.openUntitledCopy(sender->data().toString(), controller.currentDocument());
    });
    return table;
}

// Open Recent: the preferences' list, most recent first, then "Clear Menu".
void rebuildRecentMenu(QMenu* menu, ui::ResponderChain& chain) {
    // The old items go first; without this each opening of the menu would add the whole list
    // again.
    menu->clear();
    const QStringList recent = ZVDocumentController::sharedController().recentDocumentURLs();
    for (const QString& path : recent) {
        // The title is only the file name, so two files called a.zv in different folders look
        // alike here. The full path set as data below is what tells them apart when one is chosen.
        QAction* item = chain.addItem(menu, QFileInfo(path).fileName(), QStringLiteral("openRecentDocument:"));
        item->setData(path);
        item->setToolTip(path);
    }
    // With no recent files the separator is left out and the menu holds Clear Menu alone, which
    // its validator then disables.
    if (!recent.isEmpty())
        menu->addSeparator();
    chain.addItem(menu, QObject::tr("Clear Menu"), QStringLiteral("clearRecentDocuments:"));
    // The items were made just now, so their validators have to run before the menu appears. This
    // is what greys missing files and an empty list's Clear Menu.
    chain.validateMenu(menu);
}

} // namespace

// The one list behind the setter and the getter below. Being a local static, it is created on
// first use, so it can be filled before any window exists.
QStringList& examplePaths() {
    static QStringList paths;
    return paths;
}

// Replaces the whole list. Windows already open pick up the change too, because Load Example reads
// the list each time it opens.
void setExampleDocuments(const QStringList& paths) { examplePaths() = paths; }
const QStringList& exampleDocuments() { return examplePaths(); }

// Every window's chain ends in this same table, so an action added to it reaches all windows at
// once. It is made on the first call and never deleted, which lets a window that closes late still
// use it.
ui::ActionTable* applicationResponder() {
    static ui::ActionTable* table = makeApplicationResponder();
    return table;
}

// Appends the menus to the bar, so it must run once per bar; a second call would add a second set.
// The window calls it after linking its own tables and the application's into the chain.
void buildMenus(ZVDocumentWindow& window, QMenuBar& bar, ui::ResponderChain& chain) {
    auto menu = [&bar](const QString& name, const QString& title) {
        QMenu* m = bar.addMenu(title);
        // The object name stays the same in every language, while the title is translated. The
        // window finds the Edit menu by this name when the selection changes, so renaming it here
        // would break that lookup.
        m->setObjectName(name);
        return m;
    };
    auto item = [&chain](QMenu* m, const QString& title, const char* action, QKeySequence key = {}, int tag = 0) {
        QAction* a = chain.addItem(m, title, QString::fromLatin1(action), tag);
        // A standard key can have no binding on some desktops and then gives an empty sequence;
        // such an item is left without a shortcut.
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    QMenu* file = menu(QStringLiteral("File"), QObject::tr("&File"));
    item(file, QObject::tr("&New"), "newDocument:", QKeySequence::New);
    item(file, QObject::tr("&Open…"), "openDocument:", QKeySequence::Open);
    QMenu* recent = file->addMenu(QObject::tr("Open &Recent"));
    recent->setObjectName(QStringLiteral("OpenRecent"));
    // The chain is the connection's context object as well as a captured reference, so the
    // connection ends with the chain and the handler cannot run on a dead one.
    QObject::connect(recent, &QMenu::aboutToShow, &chain, [recent, &chain] { rebuildRecentMenu(recent, chain); });
    QMenu* examples = file->addMenu(QObject::tr("Load Example"));
    examples->setObjectName(QStringLiteral("LoadExample"));
    file->addSeparator();
    item(file, QObject::tr("&Close"), "performClose:", QKeySequence::Close);
    item(file, QObject::tr("&Save"), "saveDocument:", QKeySequence::Save);
    item(file, QObject::tr("Save &As…"), "saveDocumentAs:", QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    // Enabled only when the document has a file and unsaved changes; a document never saved has
    // nothing to go back to.
    item(file, QObject::tr("Revert to Saved"), "revertDocumentToSaved:");
    file->addSeparator();
    // Each chosen SVG opens as a document of its own; nothing is added to this window's canvas.
    item(file, QObject::tr("Import SVG…"), "import:");
    item(file, QObject::tr("Insert Images…"), "insertImages:");
    item(file, QObject::tr("Load Reference Video…"), "loadHelperVideo:");
    file->addSeparator();
    item(file, QObject::tr("Export Code…"), "exportCodeFile:", QKeySequence(QStringLiteral("Ctrl+E")));
    item(file, QObject::tr("Export Code Again"), "exportCodeAgain:", QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    item(file, QObject::tr("Export Helper Files…"), "exportHelperFile:");
    item(file, QObject::tr("Export Images…"), "showExportPanel:");
    item(file, QObject::tr("Save Selection as SVG…"), "saveXML:");
    item(file, QObject::tr("Preview Selection as SVG"), "reloadSVGWebview:");
    file->addSeparator();
    // Ctrl+Q: the standard key where the desktop names none.
    item(file, QObject::tr("&Quit"), "terminate:",
         QKeySequence(QKeySequence::Quit).isEmpty() ? QKeySequence(QStringLiteral("Ctrl+Q")) : QKeySequence(QKeySequence::Quit));

    QMenu* edit = menu(QStringLiteral("Edit"), QObject::tr("&Edit"));
    // This title and Redo's are only starting texts. Their validators rewrite them from the undo
    // manager, for example to "Undo New Animation".
    item(edit, QObject::tr("&Undo"), "undo:", QKeySequence::Undo);
    item(edit, QObject::tr("&Redo"), "redo:", QKeySequence::Redo);
    edit->addSeparator();
    item(edit, QObject::tr("Cu&t"), "cut:", QKeySequence::Cut);
    item(edit, QObject::tr("&Copy"), "copy:", QKeySequence::Copy);
    item(edit, QObject::tr("&Paste"), "paste:", QKeySequence::Paste);
    item(edit, QObject::tr("Duplicate"), "duplicate:", QKeySequence(QStringLiteral("Ctrl+D")));
    item(edit, QObject::tr("Delete"), "delete:");
    edit->addSeparator();
    item(edit, QObject::tr("Copy Style"), "copyStyle:", QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    item(edit, QObject::tr("Paste Style"), "pasteStyle:", QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    edit->addSeparator();
    item(edit, QObject::tr("Select &All"), "selectAll:", QKeySequence::SelectAll);
    item(edit, QObject::tr("Deselect All"), "deselectAll:", QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    item(edit, QObject::tr("Select All Sublayers"), "selectAllSublayers:");
    item(edit, QObject::tr("Select All Timelines"), "selectAllTimelines:");
    edit->addSeparator();
    // The window's selectionDidChange finds this item and the next by the literal tags 200 and
    // 201, so the constants and those literals must change together. It retitles both for macOS
    // code and enables them only while a single text layer is selected.
    item(edit, QObject::tr("Copy UILabel Code"), "copySubCode1:", {}, kCopyTextCode1Tag);
    item(edit, QObject::tr("Copy UITextView Code"), "copySubCode2:", {}, kCopyTextCode2Tag);
    item(edit, QObject::tr("Copy Path Code (Lower-Left Origin)"), "copyPathLowerLeft:");
    // The form of exported drawing code.
    QMenu* drawing = edit->addMenu(QObject::tr("Drawing Code"));
    drawing->setObjectName(QStringLiteral("DrawingCode"));
    // The handler subtracts the base from the tag to get the form: 600 - 600 = 0 here and 601 -
    // 600 = 1 for Shape Layers. The validator does the same sum to check the form in use.
    item(drawing, QObject::tr("Drawing Method (drawRect)"), "changeCodeDrawingType:", {}, kCodeDrawTypeTagBase);
    item(drawing, QObject::tr("Shape Layers"), "changeCodeDrawingType:", {}, kCodeDrawTypeTagBase + 1);
    item(edit, QObject::tr("Refresh Code"), "refreshCode:");
    edit->addSeparator();
    item(edit, QObject::tr("Create Path from Vertices"), "createPathFromCurrentSelectedVertexes:");

    QMenu* view = menu(QStringLiteral("View"), QObject::tr("&View"));
    // Ctrl+= as well as the desktop's Ctrl++: on keyboards without a keypad "+" is Shift+=.
    QAction* zoomIn = item(view, QObject::tr("Zoom &In"), "zoomIn:");
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    // Added only if the desktop does not already bind it, so the list has no duplicate. It goes
    // last because Qt treats the first key as the primary one, which the menu shows.
    if (!zoomInKeys.contains(QKeySequence(QStringLiteral("Ctrl+="))))
        zoomInKeys.append(QKeySequence(QStringLiteral("Ctrl+=")));
    zoomIn->setShortcuts(zoomInKeys);
    item(view, QObject::tr("Zoom &Out"), "zoomOut:", QKeySequence::ZoomOut);
    item(view, QObject::tr("Actual Size"), "zoomActualSize:", QKeySequence(QStringLiteral("Ctrl+0")));
    view->addSeparator();
    item(view, QObject::tr("Show Grid"), "showHideGrid:", QKeySequence(QStringLiteral("Ctrl+'")));
    item(view, QObject::tr("Grid Options…"), "openGridOptions:");
    item(view, QObject::tr("Show Vertices"), "vertexButtonClicked:");
    item(view, QObject::tr("Show Bounds"), "boundModeButtonClicked:");
    item(view, QObject::tr("Free Transform"), "showHideTransform:", QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    // The check mark follows the bar's state, and a bar still sliding away already counts as
    // hidden.
    item(view, QObject::tr("Show Button Bar"), "toggleAlignToolbar:");
    item(view, QObject::tr("Show Code"), "toggleCodeView:", QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    item(view, QObject::tr("Preview Path Drawing"), "animatePathDrawing:");
    // Every panel, checked while it shows: a closed panel comes back from here.
    QMenu* panels = view->addMenu(QObject::tr("Panels"));
    panels->setObjectName(QStringLiteral("Panels"));
    // Panel i gets tag 300 + i, so panel 2 carries 302 and togglePanel: recovers 302 - 300 = 2.
    // The Panel values must therefore run from 0 without gaps. The validator disables the item of
    // a panel the window does not have.
    for (int i = 0; i < ZVDocumentWindow::kPanelCount; ++i)
        item(panels, ZVDocumentWindow::panelTitle(ZVDocumentWindow::Panel(i)), "togglePanel:", {}, kPanelTagBase + i);
    view->addSeparator();
    // The title is replaced at validation according to whether the canvas or the timeline has the
    // focus, and the item is disabled without a timeline.
    item(view, QObject::tr("Focus to Timeline"), "changeFirstResponderFocus:", QKeySequence(QStringLiteral("Ctrl+T")),
         kFocusToggleTag);
    QMenu* timelines = view->addMenu(QObject::tr("Timelines"));
    timelines->setObjectName(QStringLiteral("Timelines"));
    item(timelines, QObject::tr("Show All"), "setTimelineVisibleAll:");
    item(timelines, QObject::tr("Show Animated"), "setTimelineVisibleExceptEmpty:");
    item(timelines, QObject::tr("Show Selected Layers"), "setTimelineVisibleSelection:");
    view->addSeparator();
    // The validator changes the title to Stop while the animation plays.
    item(view, QObject::tr("Play"), "playAnimation:", QKeySequence(QStringLiteral("Ctrl+Return")));
    item(view, QObject::tr("Add Keyframe at Playhead"), "handleAddKeytimeAtPlayhead:", QKeySequence(QStringLiteral("Ctrl+K")));
    QMenu* playhead = view->addMenu(QObject::tr("Playhead"));
    playhead->setObjectName(QStringLiteral("Playhead"));
    // A frame here is a tenth of the timeline's major interval, and ten frames are the whole of
    // it. With an interval of 1 second, also the fallback without a timeline table, the steps are
    // 0.1 and 1 second, so they change with the timeline's scale.
    item(playhead, QObject::tr("Forward a Frame"), "forwardAFrame:", QKeySequence(QStringLiteral("Ctrl+.")));
    item(playhead, QObject::tr("Backward a Frame"), "backwardAFrame:", QKeySequence(QStringLiteral("Ctrl+,")));
    item(playhead, QObject::tr("Forward 10 Frames"), "forward10Frame:", QKeySequence(QStringLiteral("Ctrl+Shift+.")));
    item(playhead, QObject::tr("Backward 10 Frames"), "backward10Frame:", QKeySequence(QStringLiteral("Ctrl+Shift+,")));
    item(playhead, QObject::tr("Beginning"), "beginningTimeline:", QKeySequence(QStringLiteral("Ctrl+Home")));
    item(playhead, QObject::tr("End"), "endTimeline:", QKeySequence(QStringLiteral("Ctrl+End")));
    item(playhead, QObject::tr("Next Keyframe"), "nextKeytime:", QKeySequence(QStringLiteral("Ctrl+]")));
    item(playhead, QObject::tr("Previous Keyframe"), "previousKeytime:", QKeySequence(QStringLiteral("Ctrl+[")));
    view->addSeparator();
    item(view, QObject::tr("Generated Code Window"), "showCodeGeneratorWindow:");
    item(view, QObject::tr("Fonts"), "showFontMenu:");
    // Opens the canvas options in a popover; choosing it again while the popover shows closes it.
    item(view, QObject::tr("Canvas Options"), "canvasClicked:");

    QMenu* layer = menu(QStringLiteral("Layer"), QObject::tr("&Layer"));
    QMenu* shapes = layer->addMenu(QObject::tr("Add Shape"));
    shapes->setObjectName(QStringLiteral("AddShape"));
    item(shapes, QObject::tr("Pen"), "addNewCurve:");
    item(shapes, QObject::tr("Pencil"), "addNewPencil:");
    // The main toolbar sends this same name, so its button and this item end in one handler. The
    // same holds for the oval, star, text and plain layer.
    item(shapes, QObject::tr("Rectangle"), "addNewRect:");
    item(shapes, QObject::tr("Rounded Rectangle"), "addNewRoundedRect:");
    item(shapes, QObject::tr("Triangle"), "addNewTriangle:");
    item(shapes, QObject::tr("Oval"), "addNewCircle:");
    item(shapes, QObject::tr("Polygon"), "addNewPolygon:");
    item(shapes, QObject::tr("Star"), "addNewStar:");
    item(shapes, QObject::tr("Text"), "addNewText:");
    QMenu* layers = layer->addMenu(QObject::tr("Add Layer"));
    layers->setObjectName(QStringLiteral("AddLayer"));
    item(layers, QObject::tr("Replicator Layer"), "addNewReplicatorLayer:");
    item(layers, QObject::tr("Emitter Layer"), "addNewEmitterLayer:");
    item(layers, QObject::tr("Transform Layer"), "addNewTransformLayer:");
    item(layers, QObject::tr("Effect Layer"), "addNewEffectLayer:");
    item(layers, QObject::tr("View"), "addNewUIView:");
    item(layers, QObject::tr("Plain Layer"), "addNewCALayer:");
    item(layers, QObject::tr("Script Layer"), "addNewDrawableLayer:");
    layer->addSeparator();
    item(layer, QObject::tr("Group"), "group:", QKeySequence(QStringLiteral("Ctrl+G")));
    item(layer, QObject::tr("Ungroup"), "ungroup:", QKeySequence(QStringLiteral("Ctrl+Shift+G")));
    item(layer, QObject::tr("Use as Mask to Superlayer"), "useAsMask:", {}, kUseAsMaskTag);
    item(layer, QObject::tr("Convert Text Into Effect Layer"), "convertTextToTextEffect:", {}, kEffectLayerTag);
    item(layer, QObject::tr("Convert Text to Path"), "convertTextToPath:", {}, kTextToPathTag);
    item(layer, QObject::tr("Convert Text Into Separate Glyphs"), "separateGlyphTextToTextEffect:");
    QMenu* paths = layer->addMenu(QObject::tr("Path Operations"));
    paths->setObjectName(QStringLiteral("PathOperations"));
    item(paths, QObject::tr("Union"), "unionSelected:");
    item(paths, QObject::tr("Intersect"), "intersectionSelected:");
    item(paths, QObject::tr("Subtract"), "substractSelected:");
    item(paths, QObject::tr("Difference"), "differenceSelected:");
    paths->addSeparator();
    item(paths, QObject::tr("Split into Subpaths"), "splitSelected:");
    item(paths, QObject::tr("Append Paths"), "appendSelected:");
    QMenu* align = layer->addMenu(QObject::tr("Align"));
    align->setObjectName(QStringLiteral("Align"));
    item(align, QObject::tr("Left Edges"), "alignLeft:");
    item(align, QObject::tr("Right Edges"), "alignRight:");
    item(align, QObject::tr("Top Edges"), "alignUp:");
    item(align, QObject::tr("Bottom Edges"), "alignDown:");
    item(align, QObject::tr("Horizontal Centres"), "alignMidX:");
    item(align, QObject::tr("Vertical Centres"), "alignMidY:");
    item(align, QObject::tr("Centres"), "alignMiddle:");
    item(layer, QObject::tr("Mirror Horizontally"), "mirrorHorizontal:");
    item(layer, QObject::tr("Mirror Vertically"), "mirrorVertical:");
    layer->addSeparator();
    item(layer, QObject::tr("Bring Forward"), "front:", QKeySequence(QStringLiteral("Ctrl+Alt+]")));
    item(layer, QObject::tr("Bring to Front"), "mostFront:", QKeySequence(QStringLiteral("Ctrl+Alt+Shift+]")));
    item(layer, QObject::tr("Send Backward"), "back:", QKeySequence(QStringLiteral("Ctrl+Alt+[")));
    item(layer, QObject::tr("Send to Back"), "mostBack:", QKeySequence(QStringLiteral("Ctrl+Alt+Shift+[")));
    layer->addSeparator();
    item(layer, QObject::tr("Hide"), "hideObject:");
    item(layer, QObject::tr("Lock"), "lockObject:");
    layer->addSeparator();
    item(layer, QObject::tr("Make Grid…"), "makeGrid:");
    item(layer, QObject::tr("Arrange Layers on Path…"), "arrangeLayersOnPath:");
    // Gives the script inspector's text to the selected script layer and redraws it; if there is
    // no such text, the layer's own script runs again. Disabled unless a script layer is selected.
    item(layer, QObject::tr("Run Script"), "runScript:");
#ifndef NDEBUG
    // Diagnostics of script-drawn layers and of the crash reporter, in debug builds only.
    item(layer, QObject::tr("Test Script Layer"), "test:");
#endif

    QMenu* help = menu(QStringLiteral("Help"), QObject::tr("&Help"));
    item(help, QObject::tr("Kelvane Help"), "openDocumentation:", QKeySequence::HelpContents);
    item(help, QObject::tr("Kelvane Website"), "openWebsite:");
    item(help, QObject::tr("Release Notes"), "setupReleaseNoteController:");
    item(help, QObject::tr("Legal Notices"), "showLegalNotices:");
    help->addSeparator();
    item(help, QObject::tr("Provide Feedback…"), "provideFeedback:");
    item(help, QObject::tr("Report a Bug…"), "submitBugReports:");
    item(help, QObject::tr("About Kelvane"), "orderFrontStandardAboutPanel:");
#ifndef NDEBUG
    help->addSeparator();
    item(help, QObject::tr("Test Crash"), "testCrash:");
#endif

    // Called once the fixed items are in place. Items added later by the two refilled submenus are
    // validated by their own handlers.
    chain.attachMenuBar(&bar);
    // Load Example: one item per example document, titled by its name.
    QObject::connect(examples, &QMenu::aboutToShow, &chain, [examples, &chain] {
        // Refilled on each opening, like Open Recent, so a list set after the window was built
        // still appears.
        examples->clear();
        for (const QString& path : exampleDocuments())
            chain.addItem(examples, QFileInfo(path).completeBaseName(), QStringLiteral("loadExample:"))->setData(path);
        // With no examples a disabled line stands in, so the submenu does not open blank.
        if (examples->isEmpty())
            examples->addAction(QObject::tr("No Examples"))->setEnabled(false);
        chain.validateMenu(examples);
    });
    (void)window;
}

} // namespace ZVDocumentMenus
