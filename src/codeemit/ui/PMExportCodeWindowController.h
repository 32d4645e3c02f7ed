#pragma once
// PMExportCodeWindowController: the window that shows, and writes to disk, the drawing code of
// a canvas's shapes as one Objective-C view class — a header and an implementation made from
// the bundle templates "DrawRectRef.h" and "DrawRectRef.m". The code comes from the canvas's
// drawing-code generator in the form chosen in the window: a drawRect method that draws the
// paths, or shape layers set up from the paths (declared where the property pop-up says). An
// action that animates the drawing of every path can be added.
//
// The class name is a valid identifier, so it is also a safe file name: a name that is not
// stays in its field, marked, and is neither written into the code nor exported. Export writes
// "<name>.h" and "<name>.m" into the chosen folder as UTF-8, each file atomically; when a
// write fails the window says so, and neither file is left half-written (a header already
// replaced gets its former content back).
#include "codegen/PMCodeGenerator.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class PMCodeHiglightingStorage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

class PMExportCodeWindowController : public QWidget {
    Q_OBJECT
public:
    using PathGroups = PMCodeGenerator::PathGroups;
    // Reads a bundle template by name ("DrawRectRef.h"); nothing when it is missing.
    using TemplateReader = std::function<std::optional<QString>(const QString& name)>;

    // Templates come from the application bundle unless a reader is given (tests).
    explicit PMExportCodeWindowController(QWidget* parent = nullptr, TemplateReader reader = {});
    ~PMExportCodeWindowController() override;

    // Brings the window to the front with the generator's code of the shapes: the generator's
    // code origin becomes the frame's lower-left corner and its origin height the frame's
    // height (both zero for the empty rectangle, which stands for all shapes).
    void showWithCodeGenerator(const std::shared_ptr<PMCodeGenerator>& generator, const PathGroups& shapes,
                               const cg::Rect& frame);

    std::shared_ptr<PMCodeGenerator> codeGenerator() const { return codeGenerator_.lock(); }
    const PathGroups& sourcePathContainers() const { return sourcePathContainers_; }

    // ---- Texts ----
    const QString& headerText() const { return headerText_; }
    const QString& implementationText() const { return implementationText_; }
    const QString& classTitle() const { return classTitle_; }
    const QString& previousClassTitle() const { return previousClassTitle_; }
    bool showAnimatePathDrawing() const { return showAnimatePathDrawing_; }
    PMCodeHiglightingStorage* textStorage() const { return textStorage_; }

    // Rebuilds both texts from the templates, the class title, today's date, the platform and
    // the generator's code in the chosen form.
    void resetText();
    // Writes the new name over the previous one wherever a blank or a double quote precedes
    // it. A name that is not a valid identifier is refused (false) and changes nothing.
    bool setClassTitle(const QString& name);
    void setShowAnimatePathDrawing(bool show);

    // ---- Controls (the window's own slots; tests drive them) ----
    void codeTypeChanged(int segment);
    void codeDrawingTypeChanged(int segment);
    void propertyDeclareChanged(int index);
    // 0 shows the header, 1 the implementation; other segments change nothing.
    void sourceSegmentClicked(int segment);
    // Asks for a folder and exports into it; a failure is shown in a message box.
    void exportCode();
    // Exports into the folder: true, or false with errorMessage() saying what failed.
    bool exportCodeToFolder(const QString& folder);
    const QString& errorMessage() const { return errorMessage_; }

    QLineEdit* classTitleTextField() const { return classTitleTextField_; }
    QTabBar* codeTypeSegment() const { return codeTypeSegment_; }
    QTabBar* drawingTypeSegment() const { return drawingTypeSegment_; }
    QComboBox* propertyDeclarePopup() const { return propertyDeclarePopup_; }
    QTabBar* sourceFileSegment() const { return sourceFileSegment_; }
    QCheckBox* animateCheckBox() const { return animateCheckBox_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPlainTextEdit* previewTextView() const { return previewTextView_; }
    QLabel* statusLabel() const { return statusLabel_; }

    // ---- Text helpers ----
    // file "h" or "m": the between text (if any) and the text inserted right after the
    // anchor's first occurrence, or at the position one before it; nothing when the anchor
    // does not occur.
    void insertTextAfterText(const QString& text, const QString& anchor, const QString& between, const QString& file);
    void insertTextBeforeText(const QString& text, const QString& anchor, const QString& between, const QString& file);
    // The relative-point function and the macOS path conversion, when the drawing code uses them.
    void insertDrawingHelpers();
    // Every occurrence in the header ("h"), the implementation ("m") or, with no file, both.
    void replaceText(const QString& text, const QString& replacement, const QString& file = {});
    QString viewClassTypeText() const;
    QString headerInterfaceText() const;
    // "@property (…) type name;" with the attributes of the bits (1 nonatomic, 2 assign,
    // 4 strong, 8 weak).
    static QString propertyNamed(const QString& name, const QString& type, unsigned bits);
    // n tabs at the start of every line, empty lines included.
    static void appendTabEachLine(QString& text, int tabCount);
    // Indents every line by the braces before it (a line with "}" one level less); the depth
    // starts at 1 when forced.
    static void appendTabWhenBracket(QString& text, bool forceAppendEachLine);

private:
    void updateText();
    void setTodayDate();
    void updateCodeTypeText();
    void writeCodeInDrawRect(const QString& code);
    void refreshPreview();
    void classTitleEdited();
    void syncControls();
    QString& fileText(const QString& file);
    QString templateText(const QString& name) const;

    TemplateReader templateReader_;
    std::weak_ptr<PMCodeGenerator> codeGenerator_;
    PathGroups sourcePathContainers_;
    QString headerText_;
    QString implementationText_;
    QString classTitle_;
    QString previousClassTitle_;
    QString errorMessage_;
    bool showAnimatePathDrawing_ = false;

    PMCodeHiglightingStorage* textStorage_;
    QLineEdit* classTitleTextField_;
    QTabBar* codeTypeSegment_;
    QTabBar* drawingTypeSegment_;
    QComboBox* propertyDeclarePopup_;
    QTabBar* sourceFileSegment_;
    QCheckBox* animateCheckBox_;
    QPushButton* exportButton_;
    QPlainTextEdit* previewTextView_;
    QLabel* statusLabel_;
    bool syncing_ = false;
};

// The export-code window as the export panel subclasses it (it adds nothing).
class ZVExportViewController : public PMExportCodeWindowController {
    Q_OBJECT
public:
    using PMExportCodeWindowController::PMExportCodeWindowController;
};
