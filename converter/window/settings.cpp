#include "settings.h"

#include <QSettings>

#include "vcl/bytes.h"

namespace settings {
namespace {

constexpr const char* CollectionsKey = "folders/collections";
constexpr const char* DestinationKey = "folders/destination";

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "caisson", "caisson");
}

std::string Read(const char* key) {
    return vcl::ToStdString(Store().value(key).toByteArray());
}

void Write(const char* key, const std::string& folder) {
    if (folder.empty()) return;
    QSettings store = Store();
    store.setValue(key, vcl::ToByteArray(folder));
}

}  // namespace

std::string CollectionsFolder() {
    return Read(CollectionsKey);
}
void SetCollectionsFolder(const std::string& folder) {
    Write(CollectionsKey, folder);
}

std::string DestinationFolder() {
    return Read(DestinationKey);
}
void SetDestinationFolder(const std::string& folder) {
    Write(DestinationKey, folder);
}

}  // namespace settings
