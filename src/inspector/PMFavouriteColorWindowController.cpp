/*
 * Shows a window with an icon grid of named sample tiles, shared by the whole program. The first
 * call to sharedController builds the window and fills the grid at once; present then only shows
 * and raises it. The item list and the grid's model are filled together, so a row number means the
 * same entry in both.
 */
#include "inspector/PMFavouriteColorWindowController.h"

#include "bindings/PMDynamicManager.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The sample images, drawn here: a tinted tile with the name's initial.
QPixmap sampleImage(const QString& name, int index) {
    QPixmap pixmap(50, 50);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Steps of 47 degrees keep neighbouring tiles apart in hue: index 1 gives 47, index 6 gives
    // 282, and the remainder wraps larger ones, so 8 gives 16.
    p.setBrush(QColor::fromHsv((index * 47) % 360, 120, 220));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(5, 5, 40, 40), 8, 8);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(5, 5, 40, 40), Qt::AlignCenter, name.left(1));
    return pixmap;
}

} // namespace

PMFavouriteColorWindowController& PMFavouriteColorWindowController::sharedController() {
    // The controller is made on first use, which needs a running QApplication because widgets are
    // built. It is not deleted at exit, so no widget is torn down after the application object.
    static PMFavouriteColorWindowController* controller = new PMFavouriteColorWindowController;
    return *controller;
}

PMFavouriteColorWindowController::PMFavouriteColorWindowController() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("PMFavouriteColorWindowController"));
    window->setWindowTitle(QObject::tr("Favourite Colours"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window);
    auto* grid = new QListView(window);
    layout->addWidget(grid);
    window_ = window;
    gridView_ = grid;
    // Must come last, since it fills the grid through gridView_.
    windowDidLoad();
}

void PMFavouriteColorWindowController::windowDidLoad() {
    items_.clear();
    model_ = new QStandardItemModel(gridView_);
    const QStringList names = {QStringLiteral("Computer"),    QStringLiteral("Network"), QStringLiteral("DotMac"),
                               QStringLiteral("FolderSmart"), QStringLiteral("Bonjour"), QStringLiteral("AppleLogo"),
                               QStringLiteral("FolderBurnable")};
    // Two passes over the seven names give 14 rows; a name's second tile has the same colour,
    // because the index restarts.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < names.size(); ++i) {
            items_.push_back({names[i], names[i]});
            auto* item = new QStandardItem(QIcon(sampleImage(names[i], i)), names[i]);
            item->setEditable(false);
            model_->appendRow(item);
        }
    gridView_->setModel(model_);
    gridView_->setViewMode(QListView::IconMode);
    gridView_->setIconSize(QSize(50, 50));
    gridView_->setGridSize(QSize(80, 80));
    gridView_->setResizeMode(QListView::Adjust);
    // Icon mode lets the user drag items about by default; Static pins them to the grid.
    gridView_->setMovement(QListView::Static);
    gridView_->setStyleSheet(QStringLiteral("QListView { background: #FFFFFF; }"));
    gridView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void PMFavouriteColorWindowController::present() {
    if (!window_)
        return;
    window_->show();
    window_->raise();
}

PMDynamicManager& PMFavouriteColorWindowController::dynamicManager() const { return PMDynamicManager::sharedInstance(); }
