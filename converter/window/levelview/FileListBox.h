#pragma once
// The file list of the Files page. Its items stay the collection paths that
// a run converts (bytes in Qt::UserRole, see vcl::TListBoxStrings); each item
// also carries what the scanner found in its collection when it was added,
// and is drawn with its file number, name, size, number of levels and
// whether the run will convert it. Entries can be removed (Delete, context
// menu) and moved (Alt+Up, Alt+Down, dragging); file numbers are positions,
// so they follow.

#include <QAction>
#include <QListWidget>
#include <QString>
#include <string>

#include "caisson/levels.h"

Q_DECLARE_METATYPE(caisson::CollectionSummary)

namespace levelview {

class FileListBox : public QListWidget {
    Q_OBJECT
  public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,  // caisson::CollectionSummary
        DetailsRole,                     // QString: "fits · 12 levels · 3.7 KB"
    };

    explicit FileListBox(QWidget* parent = nullptr);

    QAction* RemoveEntry;
    QAction* MoveEntryUp;
    QAction* MoveEntryDown;

    // The path of the entry at row, bytes unchanged.
    std::string Path(int row) const;
    // Reads and scans every entry again (after an option that changes what
    // the run makes of them).
    void RefreshDetails();
    // Replaces the details of the entry at row, e.g. after its collection
    // was read again.
    void SetSummary(int row, const caisson::CollectionSummary& summary);
    // In split mode an entry fits when its level text fits one calculator
    // variable or can be cut into parts that do.
    void SetSplitMode(bool on);
    bool SplitMode() const { return splitMode_; }

    // The details line of an entry: its fit, then what it holds.
    QString FitText(const caisson::CollectionSummary& summary) const;
    static QString HoldsText(const caisson::CollectionSummary& summary);
    // Whether Make converts the entry, with the list's mode.
    caisson::CollectionFit Fit(const caisson::CollectionSummary& summary) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SummariseRows(int first, int last);
    void RemoveCurrent();
    void MoveCurrent(int by);
    void ShowDetails(int row);

    bool splitMode_ = false;
};

}  // namespace levelview
