#pragma once
// The pictures of the selected collection's levels, beside the file list:
// a scrolling grid of thumbnails (only the visible ones are drawn) and a
// viewer that shows one level large and steps through them. The collection
// is read and scanned on the thread pool, and so are the pictures of levels
// too large to paint at once; those are kept for a while.

#include <QAbstractListModel>
#include <QCache>
#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidgetItem>
#include <QSplitter>
#include <deque>
#include <memory>
#include <string>

#include "caisson/levels.h"

namespace levelview {

class FileListBox;

// The pictures of large levels, painted on the thread pool at the size they
// are shown.
class LevelPictureCache : public QObject {
    Q_OBJECT
  public:
    explicit LevelPictureCache(QObject* parent = nullptr);
    ~LevelPictureCache() override;

    // Whether level index is too large to be painted on the window's thread
    // whenever it is shown.
    static bool PaintedAhead(const caisson::CollectionLevels& levels, std::size_t index);

    // Forgets every picture and drops the paintings under way.
    void SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels);
    // The picture of level index at size (logical pixels) and scale, or null
    // while it is painted; Ready(index) follows when it is.
    const QImage* Picture(int index, QSize size, qreal scale);
    // Whether any picture is being painted.
    bool Painting() const { return !painting_.empty(); }

  signals:
    void Ready(int index);

  private:
    struct Key {
        int index, width, height, scale;
        bool operator==(const Key&) const = default;
    };
    friend std::size_t qHash(const Key& key, std::size_t seed) {
        return qHashMulti(seed, key.index, key.width, key.height, key.scale);
    }
    using Painter = QFutureWatcher<QImage>;

    std::shared_ptr<const caisson::CollectionLevels> levels_;
    QCache<Key, QImage> pictures_;
    QHash<Key, Painter*> painting_;
    std::deque<Key> asked_;  // the paintings under way, oldest first
    int asks_ = 0;           // the newest painting's priority
};

// One row per level; DisplayRole is its caption ("12: 19 × 11").
class LevelListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels);
    const caisson::CollectionLevels& Levels() const { return *levels_; }
    LevelPictureCache& Pictures() const { return *pictures_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    static QString SizeText(const caisson::CollectionLevels& levels, std::size_t index);

  private:
    std::shared_ptr<const caisson::CollectionLevels> levels_ =
        std::make_shared<caisson::CollectionLevels>();
    LevelPictureCache* pictures_ = new LevelPictureCache(this);
};

// Paints one level as large as it fits, with keys to step through the levels.
class LevelCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit LevelCanvas(const LevelListModel* model, QWidget* parent = nullptr);
    void SetLevel(int index);
    int Level() const { return level_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const LevelListModel* model_;
    int level_ = -1;
};

// One level large: Left/Right or PageUp/PageDown step, Home/End go to the
// first and last level, Escape closes.
class LevelViewer : public QDialog {
    Q_OBJECT
  public:
    LevelViewer(const LevelListModel* model, QWidget* parent);

    void ShowLevel(int index);
    int Level() const { return canvas_->Level(); }
    QString CollectionName;

  signals:
    void LevelShown(int index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void QuietHint();
    const LevelListModel* model_;
    QLabel* caption_;
    QLabel* hint_;
    LevelCanvas* canvas_;
};

class LevelPicturesPane : public QWidget {
    Q_OBJECT
  public:
    LevelPicturesPane(FileListBox* list, QWidget* parent = nullptr);
    ~LevelPicturesPane() override;

    QLabel* Caption;
    QListView* Thumbnails;
    LevelViewer* Viewer;
    const LevelListModel& Model() const { return *model_; }

    // Reads the collection of the list's current entry on the thread pool
    // and shows its levels when they are read; until then the caption says
    // "reading…".
    void ShowCurrentEntry();
    // Whether the current entry's collection is being read.
    bool Reading() const { return preview_ != nullptr; }
    // Opens the viewer on the thumbnail grid's current level.
    void ViewCurrentLevel();
    // Opens the viewer on the first level of the list's current entry.
    void ViewFirstLevel();

  signals:
    // The caption's offer to turn split mode on was taken.
    void SplitModeWanted();

  private:
    using Preview = std::shared_ptr<caisson::CollectionPreview>;
    void ShowPreview(const Preview& preview);
    // The caption of the list's current entry, from its plan.
    void ShowCaption();

    FileListBox* list_;
    LevelListModel* model_;
    const QListWidgetItem* shownItem_ = nullptr;
    std::string shownPath_;
    QFutureWatcher<Preview>* preview_ = nullptr;
    bool viewWhenRead_ = false;  // ViewFirstLevel came while it was read
};

// The Files page's content: the file list and the pictures side by side.
QSplitter* NewFilesSplitter(FileListBox* list);

}  // namespace levelview
