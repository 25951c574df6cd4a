// Skin loading with temporary program, data and current folders, and small
// stand-in engine libraries that record their calls.

#include "app/startup/skin_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/trusted_library.h"
#include "skin_engine/skin_table.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/temp_folder.h"
#include "text/codepage.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""s;

// Reads the whole file in binary mode. A path that cannot be opened yields an empty string, which
// is what SetUp's assertions catch when an engine image is absent.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads or loads it; an existing file is truncated first.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// symlink_status reports a link's own mode rather than its target's, so a folder or library is
// judged as it stands at that path.
fs::perms permissions(const fs::path& path) {
    return fs::symlink_status(path).permissions();
}

// The names in a folder, to see that nothing was left behind.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes the comparison with a literal list independent of directory iteration order,
    // which the filesystem leaves unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

// Views the string's bytes as the unsigned image that install_skin_library and load_skin take. The
// span borrows the string, so the string must outlive the call.
std::span<const unsigned char> as_image(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// What a stand-in library that the loader opened has recorded; nullopt when
// the library at `path` was never opened.
struct FakeRecord {
    // Which engine image the library was built from; the installed copy, written from fake_b_,
    // reports 2.
    int id;
    // How many times the library's attach was called; each test that binds once expects 1.
    int calls;
    // The skin file path and password the library was handed, checked against the file load_skin
    // wrote.
    std::string path;
    std::string password;
};

// RTLD_NOLOAD makes dlopen return a handle only for a library already in the process, so probing
// never loads anything itself. Each dlsym result is called directly, so every library probed here
// must export all four fake_skin_ symbols.
std::optional<FakeRecord> fake_record(const fs::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return std::nullopt;
    }
    const auto get_int = [&](const char* name) {
        return reinterpret_cast<int (*)()>(dlsym(handle, name))();
    };
    const auto get_text = [&](const char* name) {
        return std::string(reinterpret_cast<const char* (*)()>(dlsym(handle, name))());
    };
    FakeRecord record{get_int("fake_skin_id"), get_int("fake_skin_calls"),
                      get_text("fake_skin_path"), get_text("fake_skin_password")};
    // Gives back only the reference this dlopen added; the loader's own reference keeps the
    // library loaded.
    dlclose(handle);
    return record;
}

// Libraries are opened never to be unloaded, and the dynamic loader knows a
// loaded library by its file's inode; so every file of the suite is kept until
// the suite ends, lest a new file reuse an inode and pass for an old library.
class SkinLoader : public ::testing::Test {
  protected:
    // Libraries are loaded only from files and folders that others cannot
    // write; a group-writable umask would make every copy untrusted.
    static void SetUpTestSuite() {
        // The previous umask is kept for the suite's end. 022 clears group and other write bits on
        // everything the tests create, so the copies they write pass the loader's checks.
        old_umask_ = ::umask(022);
        // One root for the whole suite, with each test in its own folder below it; it is destroyed
        // only in TearDownTestSuite, so every file lasts as long as the class comment requires.
        root_ = std::make_unique<testing::TempFolder>();
    }
    static void TearDownTestSuite() {
        // Removes the root and all test folders only after every test has run.
        root_.reset();
        ::umask(old_umask_);
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test names are unique within the suite, so each test gets its own folder and its own
        // library files.
        base_ = root_->path() / info->name();
        // The program folder sits one level under "parent", so skin_file_path's suffix lands the
        // skin file in base_/parent as a sibling of the program folder.
        places_.program_dir = base_ / "parent" / "program";
        places_.library_dir = base_ / "data" / "vellumix" / "system";
        places_.current_dir = places_.program_dir;
        fs::create_directories(places_.program_dir);
        // The engine images come from paths fixed at build time. An empty read means the file is
        // missing, and the ASSERT ends the test before anything runs.
        fake_a_ = read_file(VX_FAKE_ENGINE_A);
        fake_b_ = read_file(VX_FAKE_ENGINE_B);
        ASSERT_FALSE(fake_a_.empty());
        ASSERT_FALSE(fake_b_.empty());
    }

    // program_copy is where load_skin looks first; installed is where install_skin_library writes
    // the image it is given.
    fs::path program_copy() const { return places_.program_dir / "libSkinH_EL.so"; }
    fs::path installed() const { return places_.library_dir / "libSkinH_EL.so"; }
    // The name skin_file_path gives for the default current folder: the program folder's path with
    // the suffix appended directly.
    fs::path skin_file() const { return base_ / "parent" / "program{df6546sd4fwer}.she"; }

    // Static so the folder outlives each fixture object.
    static inline std::unique_ptr<testing::TempFolder> root_;
    // 022 holds only until SetUpTestSuite saves the process's real umask here.
    static inline mode_t old_umask_ = 022;
    fs::path base_;
    SkinPlaces places_;
    std::string fake_a_;
    std::string fake_b_;
};

// Each case feeds per_user_data_dir an XDG_DATA_HOME value and a home, with unset passed as an
// empty string, so the nullptr and "" cases must agree. For example, with XDG unset and home
// /home/u, the data folder is /home/u/.local/share/vellumix. skin_library_dir then appends
// "system". A missing or relative home with no usable XDG value gives an empty path.
TEST(SkinLibraryDir, FromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/vellumix/system"},
        {nullptr, "/home/u", "/home/u/.local/share/vellumix/system"},
        {"", "/home/u", "/home/u/.local/share/vellumix/system"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"rel/data", "/home/u", "/home/u/.local/share/vellumix/system"},
        {nullptr, nullptr, ""},
        {nullptr, "relative-home", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skin_library_dir(per_user_data_dir(c.xdg != nullptr ? c.xdg : "",
                                                     c.home != nullptr ? c.home : "")),
                  fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// The places come from the folders start-up worked out, never from the
// process's current folder.
TEST(SkinPlaces, FollowTheFoldersOfEitherMode) {
    ProgramFolders portable;
    portable.executable_dir = "/home/u/vx";
    portable.program_dir = "/home/u/vx";
    portable.data_dir = "/home/u/.local/share/vellumix";
    // Portable: program and executable folder coincide, the library folder is data_dir plus
    // "system", and the skin file name is the program folder's text plus the suffix.
    const SkinPlaces beside = skin_places(portable);
    EXPECT_EQ(beside.program_dir, fs::path("/home/u/vx"));
    EXPECT_EQ(beside.library_dir, fs::path("/home/u/.local/share/vellumix/system"));
    EXPECT_EQ(skin_file_path(beside.current_dir), "/home/u/vx{df6546sd4fwer}.she");

    ProgramFolders installed = portable;
    installed.installed = true;
    installed.executable_dir = "/usr/bin";
    installed.program_dir = "/home/u/Music/Vellumix";
    installed.skin_dir = installed.data_dir;
    // Installed: places.program_dir becomes the executable folder /usr/bin. The skin file follows
    // skin_dir, set here to the data folder, and lands inside it after a separator.
    const SkinPlaces kept_apart = skin_places(installed);
    EXPECT_EQ(kept_apart.program_dir, fs::path("/usr/bin"));
    EXPECT_EQ(skin_file_path(kept_apart.current_dir),
              "/home/u/.local/share/vellumix/{df6546sd4fwer}.she");

    // Installed with no home: the skin file keeps the program folder's rule.
    installed.skin_dir.clear();
    installed.data_dir.clear();
    // With skin_dir and data_dir cleared, no library folder is given, and the skin file falls back
    // to the program folder with the suffix appended.
    const SkinPlaces homeless = skin_places(installed);
    EXPECT_TRUE(homeless.library_dir.empty());
    EXPECT_EQ(skin_file_path(homeless.current_dir), "/home/u/Music/Vellumix{df6546sd4fwer}.she");
}

// The suffix is appended to the folder's text with no separator added; only a folder already
// ending in one, such as "/", puts the file inside it.
TEST(SkinFilePath, FollowsTheFolderWithoutSeparator) {
    EXPECT_EQ(skin_file_path("/opt/vx/bin"), "/opt/vx/bin{df6546sd4fwer}.she");
    EXPECT_EQ(skin_file_path("/"), "/{df6546sd4fwer}.she");
}

// install_skin_library writes only where nothing exists at the path. The count of 1 shows the new
// folder holds the library alone.
TEST_F(SkinLoader, InstallsTheLibraryOnlyWhereNothingIs) {
    // Absent: written whole, with its folders.
    install_skin_library(installed(), as_image(fake_b_));
    EXPECT_EQ(read_file(installed()), fake_b_);
    EXPECT_EQ(std::distance(fs::directory_iterator(places_.library_dir), fs::directory_iterator()),
              1);

    // Present, even different: left alone.
    install_skin_library(installed(), as_image(fake_a_));
    // The second call brought fake_a_ but fake_b_ remains: existing content is neither compared
    // nor replaced.
    EXPECT_EQ(read_file(installed()), fake_b_);

    // A dangling link is something too.
    const fs::path link = places_.library_dir / "dangling.so";
    // The link's target does not exist; if the install followed the link, nowhere.so would appear.
    fs::create_symlink(base_ / "nowhere.so", link);
    install_skin_library(link, as_image(fake_a_));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(base_ / "nowhere.so"));
}

// Each case pairs the number passed to load_skin with the table entry expected in the file: 0 and
// 1 both give entry 1, 30 gives 8, while 8 and 50 give themselves.
TEST_F(SkinLoader, WritesTheNumberedSkinBesideTheProgramFolderAndAttaches) {
    struct Case {
        int number;
        int entry;
    };
    // Each case gets its own program folder and so its own stand-in library.
    const Case cases[] = {{8, 8}, {0, 1}, {1, 1}, {30, 8}, {50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Loaded libraries stay loaded, so a shared program_copy path would return the same handle
        // and calls would add up across cases.
        places_.program_dir = base_ / std::to_string(c.number) / "program";
        places_.current_dir = places_.program_dir;
        fs::create_directories(places_.program_dir);
        write_file(program_copy(), fake_a_);
        const fs::path expected_file =
            base_ / std::to_string(c.number) / "program{df6546sd4fwer}.she";
        // Longer than any table entry, so leftover bytes would show if the skin file were
        // overwritten in place rather than replaced whole.
        write_file(expected_file, "an older skin, longer than any entry of the table ...........");

        const SkinLoadResult result = load_skin(c.number, places_, as_image(fake_b_));

        ASSERT_TRUE(result.ok());
        // The value the library's attach returned, passed through in the result.
        EXPECT_EQ(result.attach_result, 1);
        EXPECT_EQ(read_file(expected_file), *skin_table_entry(c.entry));
        // Nothing is written inside the program folder itself; the skin goes beside it.
        EXPECT_FALSE(fs::exists(places_.program_dir / "{df6546sd4fwer}.she"));
        const auto record = fake_record(program_copy());
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->calls, 1);
        // The library received the skin file's full path and an empty password.
        EXPECT_EQ(record->path, expected_file.string());
        EXPECT_EQ(record->password, "");
    }
}

TEST_F(SkinLoader, NumbersOutsideTheTableWriteAndAttachNothing) {
    // Numbers outside the table, with 50 the last accepted above: load_skin still reports ok but
    // binds no engine, writes no skin file and never opens the program copy.
    for (const int number : {51, -1, 1000}) {
        SCOPED_TRACE(number);
        write_file(program_copy(), fake_a_);
        const SkinLoadResult result = load_skin(number, places_, as_image(fake_b_));
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.engine.has_value());
        EXPECT_FALSE(fs::exists(skin_file()));
        EXPECT_FALSE(fake_record(program_copy()).has_value());
        // The library is still installed first.
        EXPECT_EQ(read_file(installed()), fake_b_);
    }
}

TEST_F(SkinLoader, TheProgramFolderCopyIsBoundFirst) {
    write_file(program_copy(), fake_a_);
    // With a loadable program copy present, that copy is bound. The installed copy is still
    // written but never opened.
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    ASSERT_TRUE(result.engine.has_value());
    EXPECT_EQ(result.engine->source(), program_copy().string());
    EXPECT_EQ(fake_record(program_copy())->calls, 1);
    EXPECT_EQ(read_file(installed()), fake_b_);
    EXPECT_FALSE(fake_record(installed()).has_value());
}

TEST_F(SkinLoader, TheInstalledCopyIsBoundWhenTheProgramFolderHasNone) {
    // Without a program copy, the copy installed from fake_b_ is bound; id 2 confirms it, and it
    // received skin_file() as the skin path.
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    ASSERT_TRUE(result.engine.has_value());
    EXPECT_EQ(result.engine->source(), installed().string());
    const auto record = fake_record(installed());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, 2);
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(record->path, skin_file().string());
}

TEST_F(SkinLoader, AnUnloadableProgramCopyIsPassedOver) {
    // A file dlopen rejects counts as no file, and binding moves on to the installed copy.
    write_file(program_copy(), "not a library");
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    ASSERT_TRUE(result.engine.has_value());
    EXPECT_EQ(result.engine->source(), installed().string());
}

TEST_F(SkinLoader, NoLibraryAnywhereNamesLibraryAndEntryPoint) {
    // With no program copy and nowhere to install, binding fails as library_missing.
    places_.library_dir.clear();  // no home to install into
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->kind, SkinBindFailure::Kind::library_missing);
    EXPECT_FALSE(result.engine.has_value());
    // The message is in code page 936 and is converted to UTF-8 before being searched for the
    // library name and entry point.
    const std::string message = cp936_to_utf8(skin_failure_message(*result.failure).str());
    EXPECT_NE(message.find("libSkinH_EL.so"), std::string::npos) << message;
    EXPECT_NE(message.find("SkinH_AttachEx"), std::string::npos) << message;
    // The skin file was still written before the binding.
    EXPECT_EQ(read_file(skin_file()), *skin_table_entry(8));
}

TEST_F(SkinLoader, ALibraryWithoutTheEntryPointNamesBoth) {
    // A library that loads but lacks SkinH_AttachEx fails as entry_point_missing and names the
    // program copy's full path. The search stops at that library.
    write_file(program_copy(), read_file(VX_FAKE_ENGINE_NO_ENTRY));
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->kind, SkinBindFailure::Kind::entry_point_missing);
    EXPECT_EQ(result.failure->library, program_copy().string());
    const std::string message = cp936_to_utf8(skin_failure_message(*result.failure).str());
    EXPECT_NE(message.find(program_copy().string()), std::string::npos) << message;
    EXPECT_NE(message.find("SkinH_AttachEx"), std::string::npos) << message;
    // The first library found is the one used: the good installed copy is not tried.
    EXPECT_FALSE(fake_record(installed()).has_value());
}

TEST_F(SkinLoader, UnwritablePlacesGoUnnoticed) {
    // A regular file where folders should be: nothing can be written below it.
    write_file(base_ / "blocker", "x");
    // Both folders lie below a regular file, so the install and the skin file write both fail.
    // load_skin still reports ok and binds the program copy.
    places_.library_dir = base_ / "blocker" / "system";
    places_.current_dir = base_ / "blocker" / "cwd";
    write_file(program_copy(), fake_a_);
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(fake_record(program_copy())->calls, 1);
}

TEST_F(SkinLoader, InstalledFoldersArePrivateAndTheLibraryReadableWhateverTheUmask) {
    // Under umasks 0, 077 and 0777 alike, the library ends at 0644 and each created folder at
    // 0700, so neither mode comes from the umask.
    for (const mode_t mask : {mode_t{0}, mode_t{077}, mode_t{0777}}) {
        SCOPED_TRACE(mask);
        const fs::path data = base_ / ("umask-" + std::to_string(mask));
        const fs::path library = data / "vellumix" / "system" / "libSkinH_EL.so";
        // The umask is process-wide, so it is restored right after the call and later cases see
        // the suite's 022.
        const mode_t before = ::umask(mask);
        install_skin_library(library, as_image(fake_b_));
        ::umask(before);

        EXPECT_EQ(read_file(library), fake_b_);
        EXPECT_EQ(permissions(library), fs::perms(0644));
        // data itself is created by the install too, so it is private like the inner folders.
        for (const fs::path& folder : {data, data / "vellumix", data / "vellumix" / "system"}) {
            EXPECT_EQ(permissions(folder), fs::perms(0700)) << folder;
        }
        // Only the library: no staged copy is left beside it.
        EXPECT_EQ(entries(library.parent_path()), std::vector<std::string>{"libSkinH_EL.so"});
    }
}

TEST_F(SkinLoader, AnExistingFolderKeepsItsMode) {
    // An existing folder's 0750 is not tightened: only folders the install creates get 0700.
    fs::create_directories(places_.library_dir);
    fs::permissions(places_.library_dir, fs::perms(0750));
    install_skin_library(installed(), as_image(fake_b_));
    EXPECT_EQ(permissions(places_.library_dir), fs::perms(0750));
    EXPECT_EQ(read_file(installed()), fake_b_);
}

// Whatever others put at the skin file's name is replaced by the skin, and
// never written through or waited on.
TEST_F(SkinLoader, TheSkinFileReplacesALinkOrAPipeAtItsName) {
    // A file a planted link may point at; its content must survive every case.
    const fs::path victim = base_ / "victim.txt";
    write_file(victim, "not to be touched");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
        {"dangling link",
         [&](const fs::path& at) { fs::create_symlink(base_ / "would-be-created", at); }},
        {"pipe", [](const fs::path& at) { ASSERT_TRUE(testing::make_fifo(at)); }},
    };
    // Written once: a library file that is loaded must not be rewritten.
    write_file(program_copy(), fake_a_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so each case starts from its own planted entry.
        fs::remove(skin_file());
        c.plant(skin_file());

        // Armed before the call, so that a wait on the planted pipe shows in step_done afterwards.
        testing::FifoWatch watch(skin_file(), 5s);
        const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
        EXPECT_FALSE(watch.step_done()) << "start-up waited on the pipe";

        EXPECT_TRUE(result.ok());
        // symlink_status, so a link left at the name fails here instead of passing through its
        // target.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(skin_file())));
        EXPECT_EQ(read_file(skin_file()), *skin_table_entry(8));
        EXPECT_EQ(read_file(victim), "not to be touched");
        EXPECT_FALSE(fs::exists(base_ / "would-be-created"));
        // Only the program folder and the skin file remain: no temporary file is left beside them.
        EXPECT_EQ(entries(base_ / "parent"),
                  (std::vector<std::string>{"program", "program{df6546sd4fwer}.she"}));
    }
}

TEST_F(SkinLoader, ASkinFileThatCannotBePlacedLeavesNothingBehind) {
    // A folder at the name cannot be replaced by a file.
    fs::create_directory(skin_file());
    write_file(skin_file() / "kept", "x");
    write_file(program_copy(), fake_a_);
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    EXPECT_TRUE(result.ok());  // unnoticed, as before
    EXPECT_EQ(read_file(skin_file() / "kept"), "x");
    EXPECT_EQ(entries(base_ / "parent"),
              (std::vector<std::string>{"program", "program{df6546sd4fwer}.she"}));
}

// A library that others could have put or changed is passed over like one
// that does not load; the installed copy is bound instead.
TEST_F(SkinLoader, AProgramFolderCopyOthersCouldWriteIsPassedOver) {
    // A good copy outside the program folder, used as a link target; it must not be opened through
    // the link.
    const fs::path elsewhere = base_ / "elsewhere";
    fs::create_directories(elsewhere);
    write_file(elsewhere / "libSkinH_EL.so", fake_a_);
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> plant;
    };
    // Returns a planting function that writes the library and then sets the file's and folder's
    // modes. The modes are captured by value because the function runs after copy_with_mode
    // returns.
    const auto copy_with_mode = [&](fs::perms file_mode, fs::perms folder_mode) {
        return [&, file_mode, folder_mode](const fs::path& folder) {
            write_file(folder / "libSkinH_EL.so", fake_a_);
            fs::permissions(folder / "libSkinH_EL.so", file_mode);
            fs::permissions(folder, folder_mode);
        };
    };
    // Any group or other write bit on the file or folder, a sticky bit, a link, a pipe or a folder
    // at the name: each must send binding to the installed copy.
    const Case cases[] = {
        {"group-writable file", copy_with_mode(fs::perms(0664), fs::perms(0755))},
        {"world-writable file", copy_with_mode(fs::perms(0646), fs::perms(0755))},
        {"group-writable folder", copy_with_mode(fs::perms(0644), fs::perms(0775))},
        {"world-writable folder", copy_with_mode(fs::perms(0644), fs::perms(0777))},
        {"world-writable folder with sticky bit",
         copy_with_mode(fs::perms(0644), fs::perms(01777))},
        {"link to a good copy",
         [&](const fs::path& folder) {
             fs::create_symlink(elsewhere / "libSkinH_EL.so", folder / "libSkinH_EL.so");
         }},
        {"pipe",
         [](const fs::path& folder) {
             ASSERT_TRUE(testing::make_fifo(folder / "libSkinH_EL.so"));
         }},
        {"folder", [](const fs::path& folder) { fs::create_directory(folder / "libSkinH_EL.so"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case its own folder, and so its own file for the loader.
        places_.program_dir = base_ / std::to_string(index++) / "program";
        places_.current_dir = places_.program_dir;
        fs::create_directories(places_.program_dir);
        c.plant(places_.program_dir);

        // Covers the pipe case, in which opening the name to load it could block.
        testing::FifoWatch watch(program_copy(), 5s);
        const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
        EXPECT_FALSE(watch.step_done()) << "the binding waited on the pipe";

        ASSERT_TRUE(result.engine.has_value());
        EXPECT_EQ(result.engine->source(), installed().string());
        // Asked only of files: the probe itself would wait on a pipe.
        if (fs::is_regular_file(fs::symlink_status(program_copy()))) {
            EXPECT_FALSE(fake_record(program_copy()).has_value());
        }
        // The link's target was never opened, not even through the link.
        EXPECT_FALSE(fake_record(elsewhere / "libSkinH_EL.so").has_value());
    }
}

TEST_F(SkinLoader, AnInstalledCopyOthersCouldWriteIsPassedOver) {
    fs::create_directories(places_.library_dir);
    // The library folder is 0777 before the install, so the written copy is passed over and, with
    // no program copy, nothing is bound.
    fs::permissions(places_.library_dir, fs::perms(0777));
    const SkinLoadResult result = load_skin(8, places_, as_image(fake_b_));
    EXPECT_EQ(read_file(installed()), fake_b_);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(fake_record(installed()).has_value());
}

// is_trusted_entry is true only when the owner is the given user or root (uid 0) and no group or
// other write bit is set. For example, 0664 sets group write and gives false, while 0755 owned by
// root gives true; a sticky bit does not save 01777.
TEST(TrustedEntry, OwnedByTheUserOrRootAndWritableByNoOneElse) {
    constexpr uid_t kUser = 1000;
    struct Case {
        uid_t owner;
        mode_t mode;
        bool trusted;
    };
    const Case cases[] = {
        {kUser, S_IFREG | 0644, true},  {0, S_IFREG | 0755, true},
        {kUser, S_IFDIR | 0700, true},  {kUser, S_IFREG | 0600, true},
        {1001, S_IFREG | 0644, false},  {kUser, S_IFREG | 0664, false},
        {kUser, S_IFREG | 0646, false}, {0, S_IFDIR | 01777, false},
        {0, S_IFDIR | 0775, false},
    };
    for (const Case& c : cases) {
        // Value-initialized, so every field but owner and mode is zero.
        struct stat info {};
        info.st_uid = c.owner;
        info.st_mode = c.mode;
        EXPECT_EQ(is_trusted_entry(info, kUser), c.trusted) << c.owner << " " << std::oct << c.mode;
    }
}

}  // namespace
}  // namespace vx
