// Opening, saving, reverting and closing documents the way a user does, with the panels and
// prompts answered by script: the title marks changes, closing a changed document asks, a
// file opens once, new documents are numbered and carry the current document's settings,
// and autosaving writes a recovery copy that never replaces the user's file.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimationListController.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewImport.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ResponderChain.h"
#include "shell/ZVEndOfSession.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

namespace {

class ZVDocumentHandling : public DocumentWindowTest {
protected:
    // A window whose canvas holds one layer, changed through undo (one step).
    ZVDocumentWindow* changedDocument() {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        auto layer = ZVPathGroup::makeRect();
        layer->setName(QStringLiteral("box"));
        window->canvas()->addPathContainerss({layer});
        loop_.endOfEvent();
        return window;
    }
    // A document saved as `name`, then changed by one more layer (one undo step).
    ZVDocumentWindow* savedThenChanged(const QString& name) {
        ZVDocumentWindow* window = changedDocument();
        panels_->answer(path(name));
        if (!window->save())
            return nullptr;
        window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        loop_.endOfEvent();
        return window;
    }
    QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ZVDocumentHandling, TheTitleNamesTheDocumentAndTheApplicationAndMarksChanges) {
    ZVDocumentWindow* first = ZVDocumentController::sharedController().newDocument();
    ZVDocumentWindow* second = ZVDocumentController::sharedController().newDocument();
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Untitled[*] — Kelvane"));
    EXPECT_FALSE(first->isWindowModified());
    EXPECT_FALSE(first->isDocumentEdited()); // composing is no change

    ZVDocumentWindow* window = changedDocument();
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    window->canvas()->undoManager()->undo();
    EXPECT_FALSE(window->isDocumentEdited());
    window->canvas()->undoManager()->redo();
    EXPECT_TRUE(window->isDocumentEdited());
}

TEST_F(ZVDocumentHandling, AnEditMadeWithUndoRegistrationOffStillChangesTheDocument) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto layer = ZVPathGroup::makeRect();
    window->canvas()->addPathContainerss({layer});
    loop_.endOfEvent();
    window->markClean();
    std::shared_ptr<ns::UndoManager> undo = window->canvas()->undoManager();
    undo->disableUndoRegistration();
    layer->setName(QStringLiteral("renamed"));
    window->canvas()->pathContainerDidUpdate(*layer, PMPathUpdateTypeCodeOnly);
    undo->enableUndoRegistration();
    EXPECT_TRUE(window->isDocumentEdited());
}

TEST_F(ZVDocumentHandling, ClosingAChangedDocumentAsksAndCancelKeepsIt) {
    ZVDocumentWindow* window = changedDocument();
    QPointer<ZVDocumentWindow> alive(window);
    struct Case {
        int button;
        bool closes;
    };
    // Cancel, then Save with the save panel cancelled: the window stays and stays changed.
    alerts_->answer(2);
    EXPECT_FALSE(window->close());
    alerts_->answer(0);
    panels_->cancel();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isDocumentEdited());
    ASSERT_EQ(alerts_->asked().size(), 2u);
    EXPECT_EQ(alerts_->asked().front().buttons,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(alerts_->asked().front().messageText.contains(QStringLiteral("Untitled")));
    // Save into a file: it closes, and the file holds the layer.
    alerts_->answer(0);
    panels_->answer(path(QStringLiteral("kept")));
    EXPECT_TRUE(window->close());
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("kept.zv"))));
    // Don't Save closes without writing.
    ZVDocumentWindow* other = changedDocument();
    alerts_->answer(1);
    EXPECT_TRUE(other->close());
    // An unchanged document closes without a word.
    const std::size_t asked = alerts_->asked().size();
    EXPECT_TRUE(ZVDocumentController::sharedController().newDocument()->close());
    EXPECT_EQ(alerts_->asked().size(), asked);
}

TEST_F(ZVDocumentHandling, QuittingAsksForEachChangedDocumentAndCancelStopsIt) {
    ZVDocumentWindow* a = changedDocument();
    changedDocument();
    ZVDocumentController::sharedController().newDocument();
    // Don't Save for the first, Cancel for the second: nothing closes.
    alerts_->answer(1);
    alerts_->answer(2);
    EXPECT_FALSE(ZVDocumentController::sharedController().terminate());
    EXPECT_EQ(ZVDocumentController::sharedController().documents().size(), 3u);
    EXPECT_TRUE(a->isDocumentEdited());
    // Don't Save for both: everything closes.
    alerts_->answer(1);
    alerts_->answer(1);
    EXPECT_TRUE(ZVDocumentController::sharedController().terminate());
    QApplication::processEvents();
    EXPECT_TRUE(ZVDocumentController::sharedController().documents().empty());
}

TEST_F(ZVDocumentHandling, SaveAsAsksWhereStartingFromTheLastFolderAndAFailedSaveKeepsTheChanges) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("scene")));
    EXPECT_TRUE(window->save()); // untitled: Save is Save As
    EXPECT_EQ(window->document().fileURL(), path(QStringLiteral("scene.zv")));
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_EQ(window->displayName(), QStringLiteral("scene.zv"));
    EXPECT_EQ(panels_->asked().back().kind, ui::FilePanelOptions::Kind::Save);
    EXPECT_EQ(panels_->asked().back().allowedFileTypes, QStringList{QStringLiteral("zv")});
    // A save into a folder that does not exist fails, says why, and the changes stay.
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    panels_->answer(path(QStringLiteral("missing/scene.zv")));
    const std::size_t alerts = alerts_->asked().size();
    EXPECT_FALSE(window->saveAs());
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_EQ(alerts_->asked().size(), alerts + 1);
    EXPECT_EQ(window->document().fileURL(), path(QStringLiteral("scene.zv")));
}

// A drawing opened from an SVG or a Tremmel file is saved as a new scene document under a name
// the user gives: the file it came from is never written, and a cancelled panel writes nothing.
TEST_F(ZVDocumentHandling, SavingADrawingOpenedFromAnotherFormatAsksForANameAndLeavesItsFileAlone) {
    registerCanvasImporters();
    ns::Array groups{ns::Value(std::static_pointer_cast<ns::Object>(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, {0, 0, 100, 100})))};
    const struct Case {
        QString file;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("drawing.svg"),
         "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='80'><rect id='box' width='40' height='30' "
         "fill='red'/></svg>"},
        {QStringLiteral("drawing.trml"),
         ns::PropertyList::write(ns::Value(ns::Dictionary{
             {QStringLiteral("paths"), ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(groups)))}}))},
    };
    for (const Case& c : cases) {
        const std::string what = c.file.toStdString();
        QFile f(path(c.file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << what;
        f.write(c.bytes);
        f.close();
        ZVDocumentWindow* window = ZVDocumentController::sharedController().openDocument(path(c.file));
        ASSERT_TRUE(window) << what;
        ASSERT_EQ(window->canvas()->roots().size(), 1u) << what;
        window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        loop_.endOfEvent();
        const std::size_t asked = panels_->asked().size();
        panels_->cancel();
        EXPECT_FALSE(window->save()) << what;
        EXPECT_TRUE(window->isDocumentEdited()) << what;
        panels_->answer(path(QStringLiteral("scene from ") + c.file));
        EXPECT_TRUE(window->save()) << what;
        ASSERT_EQ(panels_->asked().size(), asked + 2) << what;
        EXPECT_EQ(panels_->asked().back().kind, ui::FilePanelOptions::Kind::Save) << what;
        EXPECT_EQ(bytes(path(c.file)), c.bytes) << what;
        EXPECT_EQ(window->document().fileURL(), path(QStringLiteral("scene from ") + c.file + QStringLiteral(".zv")))
            << what;
        EXPECT_FALSE(window->isDocumentEdited()) << what;
    }
}

TEST_F(ZVDocumentHandling, AFileAlreadyOpenBringsItsWindowForward) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("once.zv")));
    ASSERT_TRUE(window->save());
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    EXPECT_EQ(controller.openDocument(path(QStringLiteral("once.zv"))), window);
    EXPECT_EQ(controller.openDocument(folder_.path() + QStringLiteral("/./once.zv")), window);
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(controller.recentDocumentURLs().value(0), QFileInfo(path(QStringLiteral("once.zv"))).canonicalFilePath());
    // Saving another document over it is refused while it is open.
    ZVDocumentWindow* other = changedDocument();
    panels_->answer(path(QStringLiteral("once.zv")));
    EXPECT_FALSE(other->saveAs());
    EXPECT_TRUE(other->document().fileURL().isEmpty());
}

TEST_F(ZVDocumentHandling, AnUnreadableFileShowsTheDocumentError) {
    QFile bad(path(QStringLiteral("bad.zv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a property list");
    bad.close();
    EXPECT_FALSE(ZVDocumentController::sharedController().openDocument(bad.fileName()));
    ASSERT_EQ(alerts_->asked().size(), 1u);
    EXPECT_TRUE(alerts_->asked().front().messageText.contains(QStringLiteral("bad.zv")));
    // What happened, in the application's name, then why.
    EXPECT_EQ(alerts_->asked().front().informativeText,
              QStringLiteral("Kelvane could not open the document.\nThe file is not a Kelvane document."));
    EXPECT_TRUE(ZVDocumentController::sharedController().documents().empty());
}

// A file another program damaged opens with what could be kept and says, in one warning
// sheet on its window, what was mended; a whole file opens without one.
TEST_F(ZVDocumentHandling, ADocumentOpenedWithRepairsListsThemInOneSheet) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("whole.zv")));
    ASSERT_TRUE(window->save());
    delete window;
    ASSERT_TRUE(alerts_->asked().empty());

    // The same layer listed twice among the roots, as a damaged file can hold it.
    ns::Dictionary file = ns::PropertyList::read(bytes(path(QStringLiteral("whole.zv")))).toDictionary();
    ZVDocument reader;
    ASSERT_TRUE(reader.readFromData(bytes(path(QStringLiteral("whole.zv"))), ZVDocument::kNativeType));
    std::shared_ptr<PMPathGroup> layer = reader.pathContainers()->front();
    file[QStringLiteral("paths")] =
        ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(layer), ns::Value(layer)})));
    QFile damaged(path(QStringLiteral("damaged.zv")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(ns::PropertyList::write(ns::Value(file)));
    damaged.close();

    ZVDocumentController& controller = ZVDocumentController::sharedController();
    ZVDocumentWindow* whole = controller.openDocument(path(QStringLiteral("whole.zv")));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(alerts_->asked().empty());
    ZVDocumentWindow* repaired = controller.openDocument(path(QStringLiteral("damaged.zv")));
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->canvas()->rootPathContainers().size(), 1u);
    ASSERT_EQ(alerts_->asked().size(), 1u);
    const ui::AlertOptions& sheet = alerts_->asked().front();
    EXPECT_EQ(sheet.style, ui::AlertOptions::Style::Warning);
    EXPECT_TRUE(sheet.messageText.contains(QStringLiteral("damaged.zv")));
    const QStringList repairs = repaired->document().repairDescriptions();
    ASSERT_FALSE(repairs.isEmpty());
    for (const QString& repair : repairs)
        EXPECT_TRUE(sheet.informativeText.contains(repair)) << repair.toStdString();
}

// The document's named colours reach its canvas's code: a colour bound to a layer is declared
// and set in the generated class, and the layer's fill uses it.
TEST_F(ZVDocumentHandling, TheCanvasCodeDeclaresTheDocumentsNamedColours) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto layer = ZVPathGroup::makeRect();
    layer->setName(QStringLiteral("box"));
    window->canvas()->addPathContainerss({layer});
    loop_.endOfEvent();
    auto container = std::dynamic_pointer_cast<ZVBindContainer>(window->document().documentOptions()->bindContainer());
    ASSERT_TRUE(container);
    EXPECT_EQ(window->canvas()->bindContainer(), container);
    const auto brand = container->addColor(ns::Value(cg::Color::colorWithDeviceRed(1, 0, 0)), QStringLiteral("brandRed"));
    ASSERT_TRUE(brand);
    ASSERT_TRUE(container->bindOwnerToUniqueId(layer, QStringLiteral("fillColor"), brand->uniqueIdentifier()));

    window->setCodeViewShown(true);
    const QString code = window->canvas()->sceneCodeGenerator()->implementationFileString();
    ASSERT_TRUE(code.contains(QStringLiteral("box"))) << code.left(3000).toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("brandRed"))) << code.left(3000).toStdString();
}

TEST_F(ZVDocumentHandling, RevertBringsBackTheFilesLayersAndSettings) {
    ZVDocumentWindow* window = changedDocument();
    window->document().animationListController()->handleAddNewAnimation();
    panels_->answer(path(QStringLiteral("revert.zv")));
    ASSERT_TRUE(window->save());
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    window->document().animationListController()->handleAddNewAnimation();
    loop_.endOfEvent();
    ASSERT_EQ(window->canvas()->roots().size(), 2u);
    alerts_->answer(0);
    ASSERT_TRUE(window->revert());
    EXPECT_EQ(window->canvas()->roots().size(), 1u);
    EXPECT_EQ(window->document().animationListController()->animations().size(), 1u);
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_FALSE(window->canvas()->undoManager()->canUndo());
}

// File > Revert to Saved throws changes away only when the user says so; with nothing changed
// there is nothing to ask.
TEST_F(ZVDocumentHandling, RevertToSavedAsksBeforeThrowingChangesAway) {
    struct Case {
        const char* name;
        bool changed;
        int answer; // -1: nothing asked
        bool reverted;
    };
    for (const Case& c : {Case{"changed, Revert", true, 0, true}, Case{"changed, Cancel", true, 1, false},
                          Case{"unchanged", false, -1, true}}) {
        SCOPED_TRACE(c.name);
        ZVDocumentWindow* window = changedDocument();
        const QString file = path(QStringLiteral("asked.zv"));
        QFile::remove(file);
        ASSERT_TRUE(window->saveTo(file));
        auto added = ZVPathGroup::makeRect();
        if (c.changed) {
            window->canvas()->addPathContainerss({added});
            loop_.endOfEvent();
        }
        QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("File")), QStringLiteral("revertDocumentToSaved:"));
        ASSERT_TRUE(item);
        const std::size_t askedBefore = alerts_->asked().size();
        if (c.answer >= 0)
            alerts_->answer(c.answer);
        // The item is there for a changed document; the window's revert is what it runs.
        EXPECT_EQ(window->responderChain().validate(item), c.changed);
        if (c.changed)
            item->trigger();
        else
            EXPECT_TRUE(window->revert());
        loop_.endOfEvent();
        if (c.answer < 0) {
            EXPECT_EQ(alerts_->asked().size(), askedBefore);
        } else {
            ASSERT_EQ(alerts_->asked().size(), askedBefore + 1);
            const ui::AlertOptions& asked = alerts_->asked().back();
            EXPECT_EQ(asked.messageText, QStringLiteral("Revert to the saved version? Your current changes will be lost."));
            EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Revert"), QStringLiteral("Cancel")}));
        }
        EXPECT_EQ(window->canvas()->roots().size(), c.reverted ? 1u : 2u);
        EXPECT_EQ(window->isDocumentEdited(), !c.reverted);
        // Reverting empties the undo history; cancelling keeps the change undoable.
        EXPECT_EQ(window->canvas()->undoManager()->canUndo(), !c.reverted);
        delete window;
    }
}

TEST_F(ZVDocumentHandling, ANewDocumentTakesTheCurrentSettingsRefreshedFirst) {
    ZVDocumentWindow* current = changedDocument();
    current->canvas()->_setScale(2);
    current->canvas()->setCanvasColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    current->document().animationListController()->handleAddNewAnimation();
    current->canvas()->selectPathContainers(current->canvas()->roots());
    // The language changed since the document was last saved (never): the new one has it.
    current->canvas()->sceneCodeGenerator()->setLanguageType(0);
    ZVDocumentWindow* made = ZVDocumentController::sharedController().newDocument();
    EXPECT_DOUBLE_EQ(made->canvas()->scale(), 2);
    EXPECT_TRUE(made->document().animationListController()->animations().empty());
    EXPECT_TRUE(made->canvas()->selectedIndexPaths().empty());
    EXPECT_EQ(made->canvas()->canvasColor(), cg::Color::colorWithDeviceRed(1, 1, 1));
    EXPECT_EQ(made->canvas()->sceneCodeGenerator()->languageType(), 0);
    // Beside the current window, or at the screen's corner where that would leave the screen
    // (tests/shell/screen): the current window's size, the frame on the screen.
    EXPECT_EQ(made->size(), current->size());
    EXPECT_TRUE(made->screen()->availableGeometry().contains(made->frameGeometry()));
}

TEST_F(ZVDocumentHandling, AutosaveWritesARecoveryCopyAndNeverTheUsersFile) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("mine.zv")));
    ASSERT_TRUE(window->save());
    const QByteArray saved = bytes(path(QStringLiteral("mine.zv")));
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    // Read between events and written on a thread of its own, which hands back to the window.
    EXPECT_TRUE(window->isAutosaving());
    window->finishAutosave();
    EXPECT_FALSE(window->isAutosaving());
    const QString copy = window->recoveryPath();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(bytes(path(QStringLiteral("mine.zv"))), saved);
    EXPECT_EQ(window->document().fileURL(), path(QStringLiteral("mine.zv")));
    EXPECT_TRUE(window->isDocumentEdited());
    // The copy reads back through the document reader with both layers.
    ZVDocument reread;
    ASSERT_TRUE(reread.readFromURL(copy, ZVDocument::kNativeType));
    EXPECT_EQ(reread.pathContainers()->size(), 2u);
    // Saving removes it.
    ASSERT_TRUE(window->save());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// Writing a layer for the first time (its timeline of the whole layer is made then) is no edit:
// a save leaves the document unchanged once its event ends, and an autosave leaves the undo
// steps as the user made them.
TEST_F(ZVDocumentHandling, SavingAndAutosavingNewLayersFileNoUndoStepAndChangeNothing) {
    ZVDocumentWindow* window = changedDocument();
    std::shared_ptr<ns::UndoManager> undo = window->canvas()->undoManager();
    panels_->answer(path(QStringLiteral("mine.zv")));
    ASSERT_TRUE(window->save());
    loop_.endOfEvent();
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);

    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    const QString step = undo->undoActionName();
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    window->finishAutosave();
    loop_.endOfEvent();
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoActionName(), step);
    // One Undo takes the layer away and the document is as saved.
    undo->undo();
    loop_.endOfEvent();
    EXPECT_EQ(window->canvas()->pathContainers().size(), 1u);
    EXPECT_FALSE(window->isDocumentEdited());
}

// Undoing back to the saved state removes the recovery copy: the next start would otherwise
// offer changes the document no longer had. Redoing makes a new one at the next autosave.
TEST_F(ZVDocumentHandling, UndoingBackToTheSavedStateRemovesTheRecoveryCopy) {
    ZVDocumentWindow* window = savedThenChanged(QStringLiteral("mine.zv"));
    ASSERT_TRUE(window);
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    window->finishAutosave();
    const QString copy = window->recoveryPath();
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(copy));
    ASSERT_EQ(ZVDocumentController::sharedController().originalPathOfRecoveryCopy(copy), path(QStringLiteral("mine.zv")));

    window->canvas()->undoManager()->undo();
    loop_.endOfEvent();
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(window->recoveryPath().isEmpty());
    EXPECT_TRUE(ZVDocumentController::sharedController().originalPathOfRecoveryCopy(copy).isEmpty());

    window->canvas()->undoManager()->redo();
    loop_.endOfEvent();
    EXPECT_TRUE(window->isDocumentEdited());
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    window->finishAutosave();
    ASSERT_FALSE(window->recoveryPath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(window->recoveryPath()));
}

// An autosave stopped by a crash at its worst moment (written, not yet renamed) leaves the
// user's file as it was and no half-written recovery copy, whether it was written at once or
// on the autosave's own thread.
TEST_F(ZVDocumentHandling, AnAutosaveKilledMidWayLeavesTheUsersFileWhole) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("whole.zv")));
    ASSERT_TRUE(window->save());
    const QByteArray saved = bytes(path(QStringLiteral("whole.zv")));
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    for (bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ZVDocument::setBeforeCommitHookForTesting([] { _exit(7); });
            if (inBackground) {
                window->autosaveInBackground();
                loop_.advance(0.1);
                window->finishAutosave();
            } else {
                window->autosave();
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7);
        EXPECT_EQ(bytes(path(QStringLiteral("whole.zv"))), saved);
        const QStringList left = QDir(ZVDocumentController::sharedController().recoveryFolder())
                                     .entryList({QStringLiteral("*.zv")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// The layers a recovery copy holds, by name.
QStringList layersOfCopy(const QString& copy) {
    ZVDocument reread;
    QStringList names;
    if (reread.readFromURL(copy, ZVDocument::kNativeType) && reread.pathContainers())
        for (const auto& root : *reread.pathContainers())
            names << root->storedName();
    return names;
}

// An edit while the background autosave reads the scene drops that reading, and the autosave
// the edit schedules writes the copy with it; an edit while the copy is written lets it be
// written as read, and the next autosave follows. Writing a copy at the end (quitting) waits
// for one being written.
TEST_F(ZVDocumentHandling, AnEditDuringABackgroundAutosaveMakesTheNextOne) {
    ZVDocumentWindow* window = changedDocument();
    auto add = [&](const char* name) {
        auto layer = ZVPathGroup::makeRect();
        layer->setName(QString::fromLatin1(name));
        window->canvas()->addPathContainerss({layer});
        loop_.endOfEvent();
    };
    // The first step reads the layers; the settings are read at the next turn of the loop.
    window->autosaveInBackground();
    ASSERT_TRUE(window->isAutosaving());
    add("during");
    loop_.advance(0);
    EXPECT_FALSE(window->isAutosaving()) << "the reading is dropped";
    EXPECT_TRUE(window->recoveryPath().isEmpty());
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    window->finishAutosave();
    ASSERT_FALSE(window->recoveryPath().isEmpty());
    EXPECT_EQ(layersOfCopy(window->recoveryPath()), (QStringList{QStringLiteral("box"), QStringLiteral("during")}));

    // Read whole, then edited while the copy is written.
    add("second");
    window->autosaveInBackground();
    loop_.advance(0);
    ASSERT_TRUE(window->isAutosaving());
    add("whileWriting");
    window->finishAutosave();
    EXPECT_EQ(layersOfCopy(window->recoveryPath()),
              (QStringList{QStringLiteral("box"), QStringLiteral("during"), QStringLiteral("second")}));
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    window->finishAutosave();
    EXPECT_EQ(layersOfCopy(window->recoveryPath()),
              (QStringList{QStringLiteral("box"), QStringLiteral("during"), QStringLiteral("second"),
                           QStringLiteral("whileWriting")}));

    // The copies written at the end wait for one under way, and have the last edit.
    add("last");
    window->autosaveInBackground();
    loop_.advance(0);
    ASSERT_TRUE(window->isAutosaving());
    EXPECT_EQ(ZVEndOfSession::writeRecoveryCopies(), 1);
    EXPECT_FALSE(window->isAutosaving());
    EXPECT_EQ(layersOfCopy(window->recoveryPath()).back(), QStringLiteral("last"));
}

// Saves and autosaves stopped by a kill leave their temporary files beside the document and in
// the recovery folder; the next start removes them, and nothing of another program or of a
// save still under way.
TEST_F(ZVDocumentHandling, TheNextStartRemovesWhatStoppedSavesLeft) {
    ZVDocumentWindow* window = changedDocument();
    panels_->answer(path(QStringLiteral("kept.zv")));
    ASSERT_TRUE(window->save());
    const QByteArray saved = bytes(path(QStringLiteral("kept.zv")));
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    // A save and an autosave, each killed between writing and renaming.
    for (bool autosave : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ZVDocument::setBeforeCommitHookForTesting([] { _exit(7); });
            if (autosave)
                window->autosave();
            else
                window->document().writeToURL(path(QStringLiteral("kept.zv")), ZVDocument::kNativeType);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);
    }
    const QString recovery = ZVDocumentController::sharedController().recoveryFolder();
    auto hidden = [](const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    ASSERT_EQ(hidden(folder_.path()).filter(QStringLiteral(".kvsave-")).size(), 1);
    // (and the stopped autosave's owner record, which goes with it)
    ASSERT_EQ(hidden(recovery).filter(QStringLiteral(".kvsave-")).size(), 1) << hidden(recovery).join(QLatin1Char(' ')).toStdString();
    // Beside them: another program's file that looks alike, and the file of a save under way
    // in this (running) process.
    const QString others = path(QStringLiteral(".kvsave-backup"));
    const QString underWay = path(QStringLiteral(".kvsave-%1-0badf00d").arg(getpid()));
    for (const QString& file : {others, underWay}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    EXPECT_EQ(ZVDocumentController::sharedController().removeLeftoverSaveFiles(), 2);
    EXPECT_TRUE(hidden(recovery).isEmpty());
    EXPECT_EQ(hidden(folder_.path()),
              (QStringList{QStringLiteral(".kvsave-%1-0badf00d").arg(getpid()), QStringLiteral(".kvsave-backup"),
                           QStringLiteral("kept.zv")}));
    EXPECT_EQ(bytes(path(QStringLiteral("kept.zv"))), saved);
}

TEST_F(ZVDocumentHandling, RecoveryCopiesLeftByAnEarlierRunAreOfferedAndReopenChanged) {
    ZVDocumentWindow* window = savedThenChanged(QStringLiteral("left.zv"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->autosave());
    const QString copy = window->recoveryPath();
    ASSERT_TRUE(QFile::exists(copy));
    // The copy as an earlier run left it: under the name of an owner that has ended.
    const QString left = QFileInfo(copy).absolutePath() + QStringLiteral("/4194303-0badf00d~left.zv");
    ASSERT_TRUE(QFile::copy(copy, left));
    alerts_->answer(1); // Don't Save
    window->close();
    QApplication::processEvents();
    ZVDocumentController::sharedController().noteRecoveryCopy(left, path(QStringLiteral("left.zv")));
    alerts_->answer(0); // Reopen
    std::vector<ZVDocumentWindow*> reopened = ZVDocumentController::sharedController().offerRecovery();
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front()->canvas()->roots().size(), 2u);
    EXPECT_TRUE(reopened.front()->isDocumentEdited());
    EXPECT_EQ(reopened.front()->document().fileURL(), path(QStringLiteral("left.zv")));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral(".origin")));
    // Taken over, still bound to its file, until the document is saved or closed.
    const QString taken = reopened.front()->recoveryPath();
    EXPECT_TRUE(QFileInfo::exists(taken));
    EXPECT_EQ(ZVDocumentController::sharedController().originalPathOfRecoveryCopy(taken), path(QStringLiteral("left.zv")));
    alerts_->answer(1); // Don't Save
    reopened.front()->close();
    EXPECT_FALSE(QFileInfo::exists(taken));
}

} // namespace

namespace {

// The controller's busy-state changes while it lives, each with whether a window titled as the
// state was showing over `over` (or anywhere on screen, with `orAnyWindow`) at that moment.
class BusyStateWatch {
public:
    struct Change {
        bool busy;
        QString title;
        bool dialogShown;
    };
    BusyStateWatch(ZVDocumentController& controller, QWidget* over, bool orAnyWindow) {
        watch_ = QObject::connect(&controller, &ZVDocumentController::busyChanged,
                                  [this, over, orAnyWindow](bool busy, const QString& title) {
            bool shown = false;
            if (orAnyWindow)
                for (QWidget* w : QApplication::topLevelWidgets())
                    shown = shown || (w->isVisible() && w->windowTitle() == title);
            for (QObject* child : over->children())
                if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible() && w->windowTitle() == title)
                    shown = true;
            changes.push_back({busy, title, shown});
        });
    }
    ~BusyStateWatch() { stop(); }
    BusyStateWatch(const BusyStateWatch&) = delete;
    BusyStateWatch& operator=(const BusyStateWatch&) = delete;
    void stop() { QObject::disconnect(watch_); }

    std::vector<Change> changes;

private:
    QMetaObject::Connection watch_;
};

// A save that takes longer than the busy delay (here: any) shows the document controller's
// busy state, titled "Saving…", over the window while it runs, and ends it; the file is saved
// as any save writes it.
TEST_F(ZVDocumentHandling, ALongSaveShowsTheBusyState) {
    ZVDocumentWindow* window = changedDocument();
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    BusyStateWatch watch(controller, window, true);
    const auto& changes = watch.changes;
    const double delay = controller.busyDelay();
    controller.setBusyDelay(0);
    panels_->answer(path(QStringLiteral("busy.zv")));
    EXPECT_TRUE(window->save());
    controller.setBusyDelay(delay);
    watch.stop();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].busy);
    EXPECT_EQ(changes[0].title, QStringLiteral("Saving…"));
    EXPECT_TRUE(changes[0].dialogShown);
    EXPECT_FALSE(changes[1].busy);
    EXPECT_FALSE(controller.isBusy());
    EXPECT_FALSE(window->isDocumentEdited());
    ZVDocument reread;
    ASSERT_TRUE(reread.readFromURL(path(QStringLiteral("busy.zv")), ZVDocument::kNativeType));
    EXPECT_EQ(reread.pathContainers()->size(), 1u);
    EXPECT_TRUE(reread.repairs().empty());
}

// A long read keeps the windows' events going: the busy state titled "Opening…" shows over the
// current window, events are handled while the document is not open yet, and the document
// opens as a read at one go opens it.
// A document of 100 rectangles saved as `file` from a window that is closed again; the names
// of its layers.
QStringList saveHundredLayers(ZVDocumentController& controller, ns::RunLoop& loop, ui::ScriptedFilePanels& panels,
                              const QString& file) {
    QStringList names;
    ZVDocumentWindow* window = controller.newDocument();
    std::vector<std::shared_ptr<PMPathGroup>> layers;
    for (int i = 0; i < 100; ++i) {
        auto layer = ZVPathGroup::makeRect();
        layer->setName(QStringLiteral("box%1").arg(i));
        layers.push_back(layer);
    }
    window->canvas()->addPathContainerss(layers);
    loop.endOfEvent();
    for (const auto& layer : window->canvas()->rootPathContainers())
        names << layer->name();
    panels.answer(file);
    if (!window->save())
        names.clear();
    window->close();
    QApplication::processEvents();
    return names;
}

TEST_F(ZVDocumentHandling, TheWindowsHandleEventsWhileALongReadShowsTheBusyState) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    const QString file = path(QStringLiteral("many.zv"));
    const QStringList names = saveHundredLayers(controller, loop_, *panels_, file);
    ASSERT_EQ(names.size(), 100);
    ZVDocumentWindow* current = controller.newDocument();
    BusyStateWatch watch(controller, current, false);
    const auto& changes = watch.changes;
    int handledWhileReading = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (controller.isBusy() && !controller.documentForPath(file))
            ++handledWhileReading;
    });
    ticks.start();
    const double delay = controller.busyDelay();
    const auto step = controller.readStepTime();
    controller.setBusyDelay(0);
    controller.setReadStepTime(std::chrono::steady_clock::duration::zero());
    ZVDocumentWindow* opened = controller.openDocument(file);
    controller.setBusyDelay(delay);
    controller.setReadStepTime(step);
    ticks.stop();
    watch.stop();

    ASSERT_TRUE(opened);
    EXPECT_GT(handledWhileReading, 0);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].busy);
    EXPECT_EQ(changes[0].title, QStringLiteral("Opening…"));
    EXPECT_TRUE(changes[0].dialogShown);
    EXPECT_FALSE(changes[1].busy);
    EXPECT_FALSE(controller.isBusy());
    EXPECT_TRUE(opened->document().repairs().empty());
    EXPECT_FALSE(opened->isDocumentEdited());
    // The layers a read at one go gives, in the same order, with the same names and identifiers.
    ZVDocument atOnce;
    auto canvas = KMPathView::make({0, 0, 400, 300});
    atOnce.setCanvas(canvas);
    ASSERT_TRUE(atOnce.readFromURL(file, ZVDocument::kNativeType));
    atOnce.installInCanvas();
    const auto& expected = canvas->rootPathContainers();
    const auto& got = opened->canvas()->rootPathContainers();
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_EQ(got.size(), std::size_t(names.size()));
    for (std::size_t i = 0; i < got.size(); ++i) {
        auto a = std::dynamic_pointer_cast<ZVPathGroup>(got[i]);
        auto b = std::dynamic_pointer_cast<ZVPathGroup>(expected[i]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->name(), b->name());
        EXPECT_EQ(a->uniqueIdentifier(), b->uniqueIdentifier());
    }
}

// A read lets the windows handle their events from its first step on, not only once the busy
// state shows: a read shorter than the busy delay does not hold them, and shows no busy state.
TEST_F(ZVDocumentHandling, TheWindowsHandleEventsFromTheFirstStepOfARead) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    const QString file = path(QStringLiteral("many.zv"));
    ASSERT_EQ(saveHundredLayers(controller, loop_, *panels_, file).size(), 100);
    ZVDocumentWindow* current = controller.newDocument();
    BusyStateWatch watch(controller, current, true);
    int handledWhileReading = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!controller.documentForPath(file))
            ++handledWhileReading;
    });
    ticks.start();
    const double delay = controller.busyDelay();
    const auto step = controller.readStepTime();
    controller.setBusyDelay(3600);
    controller.setReadStepTime(std::chrono::steady_clock::duration::zero());
    ZVDocumentWindow* opened = controller.openDocument(file);
    controller.setBusyDelay(delay);
    controller.setReadStepTime(step);
    ticks.stop();
    watch.stop();

    ASSERT_TRUE(opened);
    EXPECT_GT(handledWhileReading, 0);
    EXPECT_TRUE(watch.changes.empty());
    EXPECT_FALSE(controller.isBusy());
    EXPECT_EQ(opened->canvas()->rootPathContainers().size(), 100u);
    EXPECT_FALSE(opened->isDocumentEdited());
}

} // namespace
