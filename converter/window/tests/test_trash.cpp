// The desktop's trash: its folders made where they are missing, the record
// beside each file, names taken twice, the trash at the top of another
// device, and a trash that cannot be made.

#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <string>

#include "testing/files.h"
#include "trash.h"

using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

class TestTrash : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void homeTrash_data();
    void homeTrash();
    void sameNameTwice();
    void noTrashCanBeMade();
    void topOfAnotherDevice_data();
    void topOfAnotherDevice();

  private:
    QByteArray home_, dataHome_;
};

namespace {

std::filesystem::perms Permissions(const std::string& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// The record of a trashed file, its date left out.
std::string RecordWithoutDate(const std::string& path) {
    const QString record = QString::fromLatin1(ReadFile(path));
    const QRegularExpression date("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
    if (!date.match(record).hasMatch()) return "no date: " + record.toStdString();
    return record.left(record.indexOf("DeletionDate=")).toStdString();
}

void SetOrUnset(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

}  // namespace

void TestTrash::init() {
    home_ = qgetenv("HOME");
    dataHome_ = qgetenv("XDG_DATA_HOME");
    if (!qEnvironmentVariableIsSet("HOME")) home_ = QByteArray();
    if (!qEnvironmentVariableIsSet("XDG_DATA_HOME")) dataHome_ = QByteArray();
}

void TestTrash::cleanup() {
    SetOrUnset("HOME", home_);
    SetOrUnset("XDG_DATA_HOME", dataHome_);
}

void TestTrash::homeTrash_data() {
    QTest::addColumn<QString>("dataHome");  // under the test's folder; empty: unset
    QTest::addColumn<QString>("made");      // made by the test first
    QTest::addColumn<QString>("trash");
    // clang-format off
    QTest::newRow("data folder there") << "data" << "data" << "data/Trash";
    QTest::newRow("trash there") << "data" << "data/Trash/files" << "data/Trash";
    QTest::newRow("data folder missing") << "new/data" << "" << "new/data/Trash";
    QTest::newRow("no XDG_DATA_HOME, no ~/.local") << "" << "home" << "home/.local/share/Trash";
    QTest::newRow("XDG_DATA_HOME not absolute") << "rel" << "home" << "home/.local/share/Trash";
    // clang-format on
}

// The home trash takes a file on its device: its folders are made where
// they are missing (0700), the file goes into files/ and its record into
// info/, with the former path URL-escaped, byte by byte.
void TestTrash::homeTrash() {
    QFETCH(QString, dataHome);
    QFETCH(QString, made);
    QFETCH(QString, trash);
    TempDir dir;
    if (!made.isEmpty()) std::filesystem::create_directories(dir / made.toStdString());
    qputenv("HOME", QByteArray::fromStdString(dir / "home"));
    if (dataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome == "rel"
                                     ? QByteArray("rel/data")
                                     : QByteArray::fromStdString(dir / "") + dataHome.toUtf8());
    std::filesystem::create_directory(dir / "out put");
    const std::string name = "crates0\xE9%#.89y";
    const std::string path = dir / "out put" + "/" + name;
    WriteFile(path, "old");

    const trash::Place place = trash::TrashFor(path);
    const std::string expected = dir / trash.toStdString();
    QCOMPARE(place.folder, expected);
    QCOMPARE(place.topdir, std::string());
    QCOMPARE(trash::MoveToTrash(path, place), std::optional<std::string>());

    QVERIFY(!caisson::testing::Exists(path));
    QCOMPARE(ReadFile(expected + "/files/" + name), std::string("old"));
    QCOMPARE(RecordWithoutDate(expected + "/info/" + name + ".trashinfo"),
             "[Trash Info]\nPath=" + dir.path() + "/out%20put/crates0%E9%25%23.89y\n");
    if (made != "data/Trash/files") {
        QCOMPARE(Permissions(expected), std::filesystem::perms::owner_all);
        QCOMPARE(Permissions(expected + "/files"), std::filesystem::perms::owner_all);
        QCOMPARE(Permissions(expected + "/info"), std::filesystem::perms::owner_all);
    }
}

// A name already in the trash: the next file gets another, and neither the
// earlier file nor its record changes.
void TestTrash::sameNameTwice() {
    TempDir dir;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "data"));
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(dir / folder);
        WriteFile(dir / folder + "/crates01.txt", folder);
        const std::string path = dir / folder + "/crates01.txt";
        QCOMPARE(trash::MoveToTrash(path, trash::TrashFor(path)), std::optional<std::string>());
    }
    // A file in files/ without its record keeps its name too.
    WriteFile(dir / "data/Trash/files/crates01.txt.4", "stray");
    std::filesystem::create_directory(dir / "d");
    WriteFile(dir / "d/crates01.txt", "d");
    QCOMPARE(trash::MoveToTrash(dir / "d/crates01.txt", trash::TrashFor(dir / "d/crates01.txt")),
             std::optional<std::string>());

    const std::string files = dir / "data/Trash/files/", info = dir / "data/Trash/info/";
    const std::pair<const char*, const char*> kept[] = {{"crates01.txt", "a"},
                                                        {"crates01.txt.2", "b"},
                                                        {"crates01.txt.3", "c"},
                                                        {"crates01.txt.5", "d"}};
    for (const auto& [given, folder] : kept) {
        QCOMPARE(ReadFile(files + given), std::string(folder));
        QCOMPARE(RecordWithoutDate(info + given + ".trashinfo"),
                 "[Trash Info]\nPath=" + dir / folder + "/crates01.txt\n");
    }
    QCOMPARE(ReadFile(files + "crates01.txt.4"), std::string("stray"));
    QVERIFY(!caisson::testing::Exists(info + "crates01.txt.4.trashinfo"));
}

// No trash can be made under a file: the reason is given and the file
// stays where it is, with no record anywhere.
void TestTrash::noTrashCanBeMade() {
    TempDir dir;
    WriteFile(dir / "file", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "file/data"));
    const std::string path = dir / "crates00.89y";
    WriteFile(path, "old");
    const trash::Place place = trash::TrashFor(path);
    QCOMPARE(place.folder, std::string());
    QCOMPARE(place.problem, "cannot create " + dir / "file/data: Not a directory");
    QCOMPARE(trash::MoveToTrash(path, place), std::optional<std::string>(place.problem));
    QCOMPARE(ReadFile(path), std::string("old"));
    QCOMPARE(caisson::testing::ListFolder(dir.path()),
             (std::vector<std::string>{"crates00.89y", "file"}));
}

void TestTrash::topOfAnotherDevice_data() {
    QTest::addColumn<int>("shared");  // 0 none, 1 .Trash without its sticky bit, 2 with it
    QTest::newRow("the user's own") << 0;
    QTest::newRow("a shared trash without its sticky bit is passed over") << 1;
    QTest::newRow("the shared trash") << 2;
}

// A file on another device than the home trash goes to the top of its own
// device ($topdir/.Trash/$uid, else $topdir/.Trash-$uid), its record's path
// relative to that top. /dev/shm stands for the other device.
void TestTrash::topOfAnotherDevice() {
    QFETCH(int, shared);
    TempDir dir;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir / "data"));
    struct stat top {
    }, home{};
    const std::string topdir = "/dev/shm";
    if (::stat(topdir.c_str(), &top) != 0 || ::stat(dir.path().c_str(), &home) != 0 ||
        top.st_dev == home.st_dev || ::access(topdir.c_str(), W_OK) != 0)
        QSKIP("no writable /dev/shm on a device of its own");
    const std::string sharedTrash = topdir + "/.Trash";
    const std::string uid = std::to_string(::getuid());
    const std::string ownTrash = topdir + "/.Trash-" + uid;
    if (caisson::testing::Exists(sharedTrash) || caisson::testing::Exists(ownTrash))
        QSKIP("/dev/shm has a trash already");
    if (shared > 0) {
        std::filesystem::create_directory(sharedTrash);
        ::chmod(sharedTrash.c_str(), shared == 2 ? 01777 : 0777);
    }
    struct Cleanup {
        std::string shared, own;
        ~Cleanup() {
            std::filesystem::remove_all(shared);
            std::filesystem::remove_all(own);
        }
    } cleanup{sharedTrash, ownTrash};

    const std::string folder = topdir + "/caisson-trash-" + std::to_string(::getpid());
    std::filesystem::create_directory(folder);
    struct RemoveFolder {
        std::string folder;
        ~RemoveFolder() { std::filesystem::remove_all(folder); }
    } removeFolder{folder};
    WriteFile(folder + "/crates00.89y", "old");

    const trash::Place place = trash::TrashFor(folder + "/crates00.89y");
    const std::string expected = shared == 2 ? sharedTrash + "/" + uid : ownTrash;
    QCOMPARE(place.folder, expected);
    QCOMPARE(place.topdir, topdir);
    QCOMPARE(trash::MoveToTrash(folder + "/crates00.89y", place), std::optional<std::string>());
    QVERIFY(!caisson::testing::Exists(folder + "/crates00.89y"));
    QCOMPARE(ReadFile(expected + "/files/crates00.89y"), std::string("old"));
    QCOMPARE(RecordWithoutDate(expected + "/info/crates00.89y.trashinfo"),
             "[Trash Info]\nPath=" + folder.substr(topdir.size() + 1) + "/crates00.89y\n");
    QCOMPARE(Permissions(expected), std::filesystem::perms::owner_all);
    // Nothing in the home trash.
    QVERIFY(!caisson::testing::Exists(dir / "data"));
}

QTEST_MAIN(TestTrash)
#include "test_trash.moc"
