#pragma once
// PMExportViewController: the export panel the document window shows while its canvas is in
// export-frame mode. It mirrors the canvas's export frame in fields (both ways), sizes the
// frame around the layers to export (outsets, centring), and exports what lies in the frame:
// PNG or JPEG images at 1x, 2x and 3x, an animated GIF (the shared capture and GIF exporter),
// or code in the export-code window.
//
// The panel is a table of cell views chosen by identifier, each made once and reused:
// "mainCell", "typeCell", "positionCell", then "outsetCell" while outsets are on, then
// "outputCell" (images) or "videoOutputCell" (GIF) by export type. The export type persists
// in the user default "PMExportType" (not written while the panel starts).
//
// Image sizes: the render scale is percentage / 100 ÷ KMPathView::backingScaleFactor() (1 in the
// application), so a 100 % export of a 200-point frame is 200 pixels wide on any monitor. An
// empty frame or a percentage not above 0 gives the "Warning" alert and writes nothing;
// replacing existing files asks once, naming them; every failure is listed in one warning.
//
// While the canvas is in export-frame mode the panel follows its selection: the layers selected
// are exported, in a frame around them.
//
// The panel is a plain object; its view is a widget the window takes into its right panel.
// Connections from the view's widgets run only while the panel lives.
#include "canvas/ZVPanelRegistry.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Image.h"

#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class KMPathView;
class PMExportCodeWindowController;
class PMPathGroup;
class QCheckBox;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;
namespace ns {
class Object;
}

class PMExportViewController : public ZVPanelInterface {
public:
    static inline const QString kExportTypeDefaultsKey = QStringLiteral("PMExportType");
    static constexpr std::int64_t kNotFound = std::int64_t(0x7fffffffffffffffLL);
    // The colour well of the output row.
    static constexpr int kColorWellTag = 103;
    // The GIF: 10 frames per second for 5 seconds, frames compressed at 0.7.
    static constexpr double kGifFrameRate = 10.0;
    static constexpr int kGifDuration = 5;
    static constexpr double kGifCompressionFactor = 0.7;

    explicit PMExportViewController(const ZVPanelContext& context);
    ~PMExportViewController() override;

    // ---- ZVPanelInterface ----
    QWidget* view() const override;
    // Observes the canvas's frame and mode (and stops observing the previous canvas); the
    // fields fill from its frame; the export name becomes "Image".
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override;
    std::shared_ptr<KMPathView> pathView() const override { return pathView_.lock(); }

    // ---- The frame ----
    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    double currentWidth() const { return currentWidth_; }
    double currentHeight() const { return currentHeight_; }
    // Each sends the whole rectangle to the canvas.
    void setCurrentX(double v);
    void setCurrentY(double v);
    void setCurrentWidth(double v);
    void setCurrentHeight(double v);
    cg::Rect currentFrame() const { return {currentX_, currentY_, currentWidth_, currentHeight_}; }
    // The precise bounds of the layers to export (the zero rectangle for none).
    cg::Rect contentBounds() const;

    // ---- Outsets and centring ----
    double outsetWidth() const { return outsetWidth_; }
    double outsetHeight() const { return outsetHeight_; }
    // The frame becomes the content grown by the outsets on each side, centred on it.
    void setOutsetWidth(double w);
    void setOutsetHeight(double h);
    bool outsetEnabled() const { return outsetEnabled_; }
    // On a change the rows are rebuilt.
    void setOutsetEnabled(bool enabled);
    // The frame keeps its size and is centred on the layers to export; outsets follow.
    void centerFrame();

    // ---- Output ----
    double outputResizePercentage() const { return outputResizePercentage_; }
    void setOutputResizePercentage(double percentage);
    double outputResizeWidth() const { return outputResizePercentage_ / 100.0 * currentWidth_; }
    double outputResizeHeight() const { return outputResizePercentage_ / 100.0 * currentHeight_; }
    // Sets the percentage that gives this output size (nothing for an empty frame).
    void setOutputResizeWidth(double width);
    void setOutputResizeHeight(double height);
    std::int64_t exportFrameType() const { return exportFrameType_; }
    void setExportFrameType(std::int64_t type) { exportFrameType_ = type; }
    std::int64_t exportType() const { return exportType_; }
    // Stores the type (and the user default, unless kNotFound or starting) and rebuilds the rows.
    void setExportType(std::int64_t type);
    bool export2xEnabled() const { return export2xEnabled_; }
    void setExport2xEnabled(bool on);
    bool export3xEnabled() const { return export3xEnabled_; }
    void setExport3xEnabled(bool on);
    const QString& exportName() const { return exportName_; }
    void setExportName(const QString& name);
    bool useBackgroundColor() const { return useBackgroundColor_; }
    void setUseBackgroundColor(bool on);
    const std::optional<cg::Color>& backgroundColor() const { return backgroundColor_; }
    // Also shown in the output row's colour well (the two are bound).
    void setBackgroundColor(const std::optional<cg::Color>& color);
    // An emptied numeric field keeps its property's value.
    void setNilValueForKey(const QString& key);

    // ---- Rows ----
    QStringList rowIdentifiers() const { return rowIdentifiers_; }
    int numberOfRows() const { return int(rowIdentifiers_.size()); }
    // The cell view of a row ("header" for an identifier containing "Header").
    QWidget* viewForRow(int row);
    int heightOfRow(int row);
    // The cell view of an identifier, made the first time and reused after.
    QWidget* reuseCellWithIdentifier(const QString& identifier);
    QScrollArea* tableView() const { return tableView_; }
    // A cell view's subview by its tag (the colour well is 103).
    static QWidget* viewWithTag(QWidget* cell, int tag);

    // ---- Exports ----
    // Images of the frame at 1x (and 2x, 3x) into a chosen folder.
    void exportSelection() { handleExportSelectionQuartz(); }
    void handleExportSelectionQuartz();
    // The animated GIF of the frame into a chosen folder.
    void exportSelectionVideo();
    // The frame a GIF is captured from: the export frame from its own origin, its size rounded
    // up as the PNG's pixels are, so that the GIF and the PNG of one frame match pixel for pixel.
    static cg::Rect captureFrameOf(cg::Rect exportFrame);
    // Code of the layers to export / of all layers in the export-code window.
    void exportSelectedCode();
    void exportAllCode();
    // The file-type chooser's item applied to the folder panel: PNG first, JPEG second.
    void extensionTypeClicked();
    void backgroundColorClicked() {}
    // The "No object(s) to export." warning.
    void handleEmptyObjectToExport();
    cg::BitmapImageFileType bitmapType() const { return bitmapType_; }
    QWidget* extensionAccessoryView() const;
    QComboBox* extensionPopupButton() const;
    PMExportCodeWindowController* exportCodeWindowController() const;
    // The layers the last image or GIF export rendered, and the pixel sizes of its pictures.
    std::vector<std::pair<int, int>> lastImageSizes() const { return lastImageSizes_; }

private:
    void buildView();
    QWidget* makeCell(const QString& identifier);
    void reloadData();
    void followCanvasFrame();
    void exportModeChanged();
    void selectionChanged();
    void updateCurrentFrame();
    void refreshFields();
    void sendFrame(cg::Rect frame);
    void editFrame(cg::Rect frame);
    // The content grown by the outsets on each side, centred on it, sent to the canvas (as the
    // user's edit when `edit`).
    void frameContentWithOutsets(bool edit);
    // Asks for a folder (title "Export Image", prompt "Export"), with the file-type chooser
    // as accessory when `withChooser`; empty when cancelled.
    QString chooseFolder(bool withChooser);
    bool checkExportable();
    void warn(const QString& informative);
    QLineEdit* numberField(QWidget* parent, const QString& key);

    std::weak_ptr<KMPathView> pathView_;
    QWidget* window_ = nullptr;
    std::unique_ptr<QObject> context_;
    QPointer<QWidget> view_;
    QPointer<QScrollArea> tableView_;
    QPointer<QVBoxLayout> rowsLayout_;
    QPointer<QWidget> extensionAccessoryView_;
    QPointer<QComboBox> extensionPopupButton_;
    QPointer<PMExportCodeWindowController> exportCodeWindowController_;
    std::map<QString, QPointer<QWidget>> cells_;
    std::map<QString, QPointer<QLineEdit>> fields_;
    std::vector<std::shared_ptr<void>> observations_;
    QStringList rowIdentifiers_;

    double currentX_ = 0;
    double currentY_ = 0;
    double currentWidth_ = 0;
    double currentHeight_ = 0;
    double outsetWidth_ = 0;
    double outsetHeight_ = 0;
    double outputResizePercentage_ = 100.0;
    std::int64_t exportFrameType_ = 0;
    std::int64_t exportType_ = 0;
    bool export2xEnabled_ = false;
    bool export3xEnabled_ = false;
    QString exportName_ = QStringLiteral("Image");
    bool useBackgroundColor_ = false;
    std::optional<cg::Color> backgroundColor_;
    bool outsetEnabled_ = false;
    cg::BitmapImageFileType bitmapType_ = cg::BitmapImageFileType::PNG;
    bool initialising_ = false;
    std::vector<std::pair<int, int>> lastImageSizes_;
};

// Installs the export panel's factory in the panel registry (at start-up, and in tests).
void registerExportPanel();
