#pragma once
// ZVCodeGeneratorWindow: the window that shows a document's generated code. File tabs carry the
// names of the generated files for the current language (the view class and the helper class
// ZVMethod), a pop-up chooses the language, a pop-up lists the classes of script-drawn layers,
// and a button opens the code tool that rewrites the shown text. The tabs follow the
// generator's platform, language and class name as they change.
//
// Which text a tab shows: the view class implementation, its header, then the helper class's
// implementation and header (Swift: the view class file, then the helper class file), all as
// the generator's last run left them, coloured. Ctrl+W and Escape close the window.
#include "codegen/CodeAttributedText.h"
#include "platform/ns/Object.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QTabBar;
class QToolButton;
class ZVCodeGenerator;
class ZVCodeToolController;

class ZVCodeGeneratorWindow : public QWidget {
    Q_OBJECT
public:
    explicit ZVCodeGeneratorWindow(QWidget* parent = nullptr);
    ~ZVCodeGeneratorWindow() override;

    std::shared_ptr<ZVCodeGenerator> codeGenerator() const { return codeGenerator_.lock(); }
    // Kept weakly; the tabs follow its platform, language and class name from now on.
    void setCodeGenerator(const std::shared_ptr<ZVCodeGenerator>& generator);

    QWidget* panelView() const { return panelView_; }
    QTabBar* headerSegment() const { return headerSegment_; }
    QComboBox* headerPopup() const { return headerPopup_; }
    // The generated code's language (Objective-C, Swift); a choice sets the generator's.
    QComboBox* languagePopup() const { return languagePopup_; }
    QToolButton* codeToolButton() const { return codeToolButton_; }
    ZVCodeToolController* codeToolCtrl() const { return codeToolCtrl_; }
    // The text view that shows the code.
    QPlainTextEdit* textView() const { return textView_; }

    // Shows the text (nothing: an empty view); the view stays read-only.
    void updateTextViewWithText(const codegen::CodeAttributedText* text);
    // The last run's files: the selected tab's file, and the script-drawn classes in the pop-up.
    void showGeneratedCode();
    // Item i > 0 shows the implementation of the i-th script-drawn layer class; item 0, or an
    // item beyond the classes, changes nothing.
    void headerPopupClicked(int index);
    // Brings the code tool to the front.
    void codeToolClicked();

protected:
    // The window became active: a visible code tool comes to the front with it.
    void changeEvent(QEvent* event) override;

private:
    void relabelFileTabs();
    void showFileOfTab(int tab);

    std::weak_ptr<ZVCodeGenerator> codeGenerator_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
    QWidget* panelView_;
    QTabBar* headerSegment_;
    QComboBox* headerPopup_;
    QComboBox* languagePopup_;
    QToolButton* codeToolButton_;
    QPlainTextEdit* textView_;
    ZVCodeToolController* codeToolCtrl_;
    bool relabelling_ = false;
};
