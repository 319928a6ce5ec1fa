#pragma once
// The pictures of the selected collection's levels, beside the file list:
// a scrolling grid of thumbnails (only the visible ones are drawn, nothing is
// cached) and a viewer that shows one level large and steps through them.

#include <QAbstractListModel>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QListWidgetItem>
#include <QSplitter>
#include <memory>
#include <string>

#include "caisson/levels.h"

namespace levelview {

class FileListBox;

// One row per level; DisplayRole is its caption ("12: 19 × 11").
class LevelListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels);
    const caisson::CollectionLevels& Levels() const { return *levels_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    static QString SizeText(const caisson::CollectionLevels& levels, std::size_t index);

  private:
    std::shared_ptr<const caisson::CollectionLevels> levels_ =
        std::make_shared<caisson::CollectionLevels>();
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

  private:
    const LevelListModel* model_;
    QLabel* caption_;
    LevelCanvas* canvas_;
};

class LevelPicturesPane : public QWidget {
    Q_OBJECT
  public:
    LevelPicturesPane(FileListBox* list, QWidget* parent = nullptr);

    QLabel* Caption;
    QListView* Thumbnails;
    LevelViewer* Viewer;
    const LevelListModel& Model() const { return *model_; }

    // Reads the collection of the list's current entry and shows its levels.
    void ShowCurrentEntry();
    // Opens the viewer on the thumbnail grid's current level.
    void ViewCurrentLevel();
    // Opens the viewer on the first level of the list's current entry.
    void ViewFirstLevel();

    // The caption's link that turns split mode on.
    static constexpr const char* kTurnSplitOn = "Turn it on";

  signals:
    // The caption's offer to turn split mode on was taken.
    void SplitModeWanted();

  private:
    // The caption of the list's current entry, from its plan.
    void ShowCaption();

    FileListBox* list_;
    LevelListModel* model_;
    const QListWidgetItem* shownItem_ = nullptr;
    std::string shownPath_;
};

// The Files page's content: the file list and the pictures side by side.
QSplitter* NewFilesSplitter(FileListBox* list);

}  // namespace levelview
