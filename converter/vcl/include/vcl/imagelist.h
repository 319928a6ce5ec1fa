#pragma once
// A numbered list of same-sized pictures that toolbar buttons refer to by index.

#include <QIcon>
#include <QObject>
#include <QSize>
#include <vector>

namespace vcl {

class TImageList : public QObject {
    Q_OBJECT
  public:
    TImageList(QObject* owner, QSize size) : QObject(owner), size_(size) {}

    QSize Size() const { return size_; }
    int Count() const { return static_cast<int>(images_.size()); }
    void Add(const QIcon& image) { images_.push_back(image); }
    // The picture at index; a null icon when there is none.
    QIcon Image(int index) const {
        return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)] : QIcon();
    }

  private:
    QSize size_;
    std::vector<QIcon> images_;
};

}  // namespace vcl
