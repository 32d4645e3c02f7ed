/*
 * Presents the text a code generator holds from its last run, one file per tab, in a read-only
 * view. Two paths feed that view: the file tabs go through showFileOfTab, and the class pop-up
 * goes through headerPopupClicked; both end in updateTextViewWithText. Changes on the generator's
 * side arrive through observers and touch the tab labels and the language pop-up, not the shown
 * text, so showGeneratedCode has to be called after a run to bring the new code up. The generator
 * is held weakly and locked anew in each method, so one that has gone away is treated like none at
 * all.
 */
#include "codeemit/ui/ZVCodeGeneratorWindow.h"

#include "codeemit/ui/CodeTextFormats.h"
#include "codeemit/ui/ZVCodeToolController.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ui/WindowPlacement.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// The members are initialised in the order the class declares them, and panelView_ comes before
// the four controls that take it as parent. Moving it below them in the header would hand them an
// uninitialised pointer.
ZVCodeGeneratorWindow::ZVCodeGeneratorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), panelView_(new QWidget(this)), headerSegment_(new QTabBar(panelView_)),
      headerPopup_(new QComboBox(panelView_)), languagePopup_(new QComboBox(panelView_)), codeToolButton_(new QToolButton(panelView_)),
      textView_(new QPlainTextEdit(this)), codeToolCtrl_(new ZVCodeToolController(this)) {
    setWindowTitle(tr("Generated Code"));
    headerSegment_->setDrawBase(false);
    headerSegment_->setExpanding(false);
    codeToolButton_->setText(tr("Code Tool…"));
    headerPopup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* panel = new QHBoxLayout(panelView_);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->addWidget(headerSegment_);
    panel->addStretch(1);
    languagePopup_->setObjectName(QStringLiteral("languagePopup"));
    languagePopup_->addItems({tr("Objective-C"), tr("Swift")});
    panel->addWidget(languagePopup_);
    panel->addWidget(headerPopup_);
    panel->addWidget(codeToolButton_);
    textView_->setReadOnly(true);
    textView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelView_);
    layout->addWidget(textView_, 1);
    resize(760, 560);

    // What waking from the interface file did: the code tool is made, hidden, and told its
    // window; the tabs start as the Objective-C files of the default class.
    codeToolCtrl_->hide();
    codeToolCtrl_->setCodeGeneratorWindow(this);
    connect(codeToolButton_, &QToolButton::clicked, this, &ZVCodeGeneratorWindow::codeToolClicked);
    connect(headerPopup_, &QComboBox::activated, this, &ZVCodeGeneratorWindow::headerPopupClicked);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // relabelFileTabs can set this pop-up without writing the language back to the generator.
    connect(languagePopup_, &QComboBox::activated, this, [this](int index) {
        if (const std::shared_ptr<ZVCodeGenerator> generator = codeGenerator())
            generator->setLanguageType(index == 1 ? ZVCodeLanguageSwift : ZVCodeLanguageObjC);
    });
    // currentChanged also fires when tabs are added, removed or selected by code. The flag keeps
    // those steps of relabelFileTabs from loading a file halfway through the rebuild.
    connect(headerSegment_, &QTabBar::currentChanged, this, [this](int tab) {
        if (!relabelling_)
            showFileOfTab(tab);
    });
    relabelFileTabs();
    // The window closes as the desktop's windows do: Ctrl+W (and the desktop's own Close key)
    // or Escape.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& key : {QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence(Qt::Key_Escape)})
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    for (const QKeySequence& key : closeKeys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

ZVCodeGeneratorWindow::~ZVCodeGeneratorWindow() = default;

// Replaces the generator, or detaches it when null: the tabs then fall back to the default class
// name and the language pop-up is disabled. The old observation handles are dropped before new
// ones are stored, so the list belongs to the current generator alone.
void ZVCodeGeneratorWindow::setCodeGenerator(const std::shared_ptr<ZVCodeGenerator>& generator) {
    codeGenerator_ = generator;
    observations_.clear();
    if (generator) {
        // The applier is a static function, so the generator keeps no tie to this window's code
        // tool through it.
        generator->setCodeToolRuleApplier(&ZVCodeToolController::applyRuleToText);
        for (const char* key : {"codeType", "languageType", "generatedClassName"})
            observations_.push_back(generator->observe(QString::fromLatin1(key), 0,
                                                       [this](const QString&, ns::Object*, const ns::Change&) {
                                                           relabelFileTabs();
                                                       }));
    }
    // The observers report later changes; this call brings the tabs in line with the values the
    // generator has now.
    relabelFileTabs();
}

// Rewrites the labels in place and adds or removes tabs just for the difference in count. Going
// from Objective-C with tab 2 selected to Swift, the four tabs shrink to two and tab 0 is
// selected; going back, two tabs are added and the selection stays where it was.
void ZVCodeGeneratorWindow::relabelFileTabs() {
    const std::shared_ptr<ZVCodeGenerator> generator = codeGenerator();
    const QString name = generator ? generator->generatedClassName() : QStringLiteral("CustomView");
    const bool swift = generator && generator->languageType() == ZVCodeLanguageSwift;
    const QStringList labels =
        swift ? QStringList{name + QStringLiteral(".swift"), QStringLiteral("ZVMethod.swift")}
              : QStringList{name + QStringLiteral(".m"), name + QStringLiteral(".h"), QStringLiteral("ZVMethod.m"),
                            QStringLiteral("ZVMethod.h")};
    languagePopup_->setCurrentIndex(swift ? 1 : 0);
    languagePopup_->setEnabled(generator != nullptr);
    // Read before any tab is removed, since removing the selected one makes the bar choose
    // another. It is -1 on the first call, when the bar is still empty.
    const int kept = headerSegment_->currentIndex();
    relabelling_ = true;
    // Removing from the end leaves the indexes of the remaining tabs unchanged.
    while (headerSegment_->count() > labels.size())
        headerSegment_->removeTab(headerSegment_->count() - 1);
    for (int i = 0; i < labels.size(); ++i) {
        if (i < headerSegment_->count())
            headerSegment_->setTabText(i, labels[i]);
        else
            headerSegment_->addTab(labels[i]);
    }
    // Swift starts at its first file; otherwise the selection stays where it was.
    headerSegment_->setCurrentIndex(swift || kept < 0 ? 0 : std::min(kept, int(labels.size()) - 1));
    relabelling_ = false;
}

void ZVCodeGeneratorWindow::updateTextViewWithText(const codegen::CodeAttributedText* text) {
    textView_->setReadOnly(false);
    textView_->clear();
    if (text)
        showCodeAttributedText(*textView_, *text);
    textView_->setReadOnly(true);
}

// Maps a tab index to a text by the same order relabelFileTabs uses for its labels, so the two
// must change together. Index 1 is the header in Objective-C but the helper class in Swift, which
// is why the language is asked before the index.
void ZVCodeGeneratorWindow::showFileOfTab(int tab) {
    const std::shared_ptr<ZVCodeGenerator> generator = codeGenerator();
    if (!generator)
        return updateTextViewWithText(nullptr);
    const bool swift = generator->languageType() == ZVCodeLanguageSwift;
    if (tab == 0)
        return updateTextViewWithText(&generator->implementationAttributedText());
    if (!swift && tab == 1)
        return updateTextViewWithText(&generator->headerAttributedText());
    // The helper class's files, coloured as the generator colours every file.
    codegen::CodeAttributedText helper(swift || tab == 2 ? generator->ZVMethodImplementationString()
                                                         : generator->ZVMethodHeaderString());
    // The helper strings are plain, unlike the two attributed texts above, so they are coloured
    // here on each display.
    generator->setupAttributedString(helper);
    updateTextViewWithText(&helper);
}

void ZVCodeGeneratorWindow::showGeneratedCode() {
    const std::shared_ptr<ZVCodeGenerator> generator = codeGenerator();
    // Cleared first so that repeated runs don't pile up entries; without a generator the pop-up
    // stays empty and is hidden.
    headerPopup_->clear();
    if (generator) {
        // The view class takes item 0, which moves each script-drawn class one place down: item i
        // stands for entry i - 1.
        headerPopup_->addItem(generator->generatedClassName());
        headerPopup_->addItems(generator->drawableClassNames());
    }
    headerPopup_->setVisible(headerPopup_->count() > 1);
    showFileOfTab(headerSegment_->currentIndex());
}

void ZVCodeGeneratorWindow::headerPopupClicked(int index) {
    const std::shared_ptr<ZVCodeGenerator> generator = codeGenerator();
    // The strings are read from the generator now, while the items date from the last
    // showGeneratedCode, so the upper bound is checked against the strings. With two strings, item
    // 2 reads entry 1 and item 3 is ignored.
    if (!generator || index <= 0 || index > generator->drawableMStrings().size())
        return;
    // Script-drawn layer classes are Objective-C in every run: coloured as such.
    codegen::CodeAttributedText text(generator->drawableMStrings()[index - 1]);
    generator->setupAttributedString(text, ZVCodeLanguageObjC);
    updateTextViewWithText(&text);
}

void ZVCodeGeneratorWindow::codeToolClicked() {
    // Placed before it is shown, so a hidden tool appears at its position beside the button.
    // Raising and activating matter when it is already open behind another window.
    ui::openBeside(codeToolCtrl_, codeToolButton_, ui::Edge::MaxY);
    codeToolCtrl_->show();
    codeToolCtrl_->raise();
    codeToolCtrl_->activateWindow();
}

void ZVCodeGeneratorWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange is sent on losing activation as well, so isActiveWindow picks out the gain.
    // The tool is raised but not activated, which leaves the keyboard focus in this window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && codeToolCtrl_->isVisible())
        codeToolCtrl_->raise();
}
