#pragma once
// The favourite colours window: a grid of sample items, each a title and a 50 × 50 image. It
// stores no colours and writes no preferences; nothing in the application opens it yet.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class PMDynamicManager;
class QListView;
class QStandardItemModel;

class PMFavouriteColorWindowController {
public:
    static PMFavouriteColorWindowController& sharedController();
    // Brings the window to the front without making it key.
    void present();
    QWidget* window() const { return window_; }
    QListView* gridView() const { return gridView_; }
    // One entry per item: "itemTitle" and "itemImage" (the image's name).
    struct Item {
        QString itemTitle;
        QString itemImage;
    };
    const std::vector<Item>& items() const { return items_; }
    int numberOfItems() const { return int(items_.size()); }
    PMDynamicManager& dynamicManager() const;
    static inline const QString kItemSizeSliderPositionKey = QStringLiteral("ItemSizeSliderPosition");

private:
    PMFavouriteColorWindowController();
    void windowDidLoad();

    QPointer<QWidget> window_;
    QPointer<QListView> gridView_;
    QStandardItemModel* model_ = nullptr;
    std::vector<Item> items_;
};
