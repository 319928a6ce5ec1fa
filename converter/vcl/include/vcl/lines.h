#pragma once
// Line lists over widgets: a list box's entries and a memo's lines seen as
// caisson::TStrings, so that the converter core reads and fills them
// directly.

#include <QByteArrayList>
#include <QListWidget>
#include <QPlainTextEdit>

#include "caisson/strings.h"

namespace vcl {

// One entry per item. An entry's bytes are kept unchanged in the item's
// Qt::UserRole (a QByteArray); the item shows them decoded for display.
class TListBoxStrings final : public caisson::TStrings {
  public:
    explicit TListBoxStrings(QListWidget* box) : box_(box) {}

    std::size_t Count() const override;
    std::string Get(std::size_t index) const override;
    void Add(std::string_view line) override;
    void Clear() override;

    // The item that Add appends for line, not yet in any list.
    static QListWidgetItem* NewItem(std::string_view line);

  private:
    QListWidget* box_;
};

// A memo's text as lines. A line break ends a line; a break at the very end
// of the text starts no further line, so the text "a<br>b<br>" has the two
// lines a and b and "a<br>b" has them too.
//
// Add appends the line and a line break at the end of the text (first a break
// of its own when the text does not end in one). The line shows its names as
// caisson::VisibleName does; each escape keeps the bytes it stands for, which
// Get and Text give back (an escape the user has edited gives what it then
// reads). Text() is the memo's whole
// text with every line break written as CR LF: lines that Add appended end in
// CR LF, the last one too, text typed without a final break is saved without
// one, and an empty memo gives no bytes.
class TMemoStrings final : public caisson::TStrings {
  public:
    explicit TMemoStrings(QPlainTextEdit* memo) : memo_(memo) {}

    std::size_t Count() const override;
    std::string Get(std::size_t index) const override;
    void Add(std::string_view line) override;
    // Adds lines in one edit: the memo is laid out once.
    void AddLines(const QByteArrayList& lines);
    void Clear() override;
    std::string Text() const override;

  private:
    QPlainTextEdit* memo_;
};

}  // namespace vcl
