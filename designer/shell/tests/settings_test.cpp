// The settings file: private-profile rules, value forms, the key defaults
// and the single-instance lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "binder.h"
#include "doubles.h"
#include "fmdfixture.h"
#include "instancelock.h"
#include "profile.h"
#include "settings.h"
#include "unprivileged.h"
#include "zelcommon/privatedir.h"

using namespace zeldesk;
using fixture::slurp;
using fixture::TempDir;

namespace {

// Binary mode keeps "\r\n" and the double-byte characters as given. An existing file is replaced,
// and the temporary stream closes at the end of the statement, so the next read sees the whole
// text.
void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ProfileFile, ReadsByTheProfileRules) {
    TempDir dir;
    std::string ini = dir.file("ZELDESK.INI");
    // The decoys matter as much as the entries: Width=1 sits in another section and Width=99 comes
    // after the first width, so a wrong section match or a last-wins search would give 1 or 99
    // instead of 1234.
    writeFile(ini,
              "; comment\r\n"
              "[Other]\nWidth=1\n"
              "[ zeldesk ]\r\n"
              "  width =  1234 \r\n"
              "Quoted=\"  a b  \"\n"
              "Empty=\n"
              "NoEquals\n"
              ";Hidden=1\n"
              "Text=abc12\n"
              "Neg=-42x\n"
              "Width=99\n");
    // Built once and read again after the file is rewritten at the end of this test, so the object
    // must not hold on to text from an earlier read.
    ProfileFile p(ini);
    struct Case {
        const char *key;
        const char *def;
        std::string text;
        int integer;
    } cases[] = {
        {"WIDTH", "d", "1234", 1234},       // case-insensitive section and key; first entry wins
        {"Quoted", "d", "  a b  ", 0},      // one pair of quotes removed
        {"Empty", "d", "", 0},              // present but empty: not the default
        {"Missing", "dflt   ", "dflt", 7},  // missing: the default, trailing blanks removed
        {"NoEquals", "d", "d", 7},
        {"Hidden", "d", "d", 7},
        {"Text", "d", "abc12", 0},  // no leading digits
        {"Neg", "d", "-42x", -42},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(p.GetPrivateProfileString("ZELDESK", c.key, c.def), c.text) << c.key;
        // Empty is the telling case here: the key is present, so the result is 0 and not the
        // default 7. Only a key with no entry gives 7.
        EXPECT_EQ(p.GetPrivateProfileInt("ZELDESK", c.key, 7),
                  c.key == std::string("Missing") || c.key == std::string("NoEquals") || c.key == std::string("Hidden")
                      ? 7
                      : c.integer)
            << c.key;
    }
    EXPECT_EQ(ProfileFile(dir.file("none.ini")).GetPrivateProfileString("ZELDESK", "Width", "x"), "x");
    // A FIFO in the file's place is read as no file, not waited on.
    std::string fifo = dir.file("fifo.ini");
    // A plain blocking open of a FIFO that has no writer waits for one, so a reader without a
    // guard would hang this test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ProfileFile(fifo).GetPrivateProfileString("ZELDESK", "Width", "x"), "x");
    // A long value is cut to the buffer without splitting a double-byte character.
    writeFile(ini, "[ZELDESK]\nK=ab\x93\xfa\n");
    // The size 4 counts the terminator, which leaves room for three bytes. Those would be
    // "ab\x93", ending in the first half of a character, so that byte is dropped too and "ab"
    // remains.
    EXPECT_EQ(p.GetPrivateProfileString("ZELDESK", "K", "", 4), "ab");
}

TEST(ProfileFile, WritesReplaceInsertAndRemoveAtomically) {
    TempDir dir;
    std::string ini = dir.file("ZELDESK.INI");
    ProfileFile p(ini);
    EXPECT_EQ(p.WritePrivateProfileString("ZELDESK", "Top", " 100"), 1);  // creates file and section
    EXPECT_EQ(slurp(ini), "[ZELDESK]\nTop=100\n");
    // The three writes below each take a different path. Replacing keeps the line's place but
    // takes the caller's spelling, so TOP=1 becomes top=2 while the header stays [ZELDESK]. Left
    // goes after the section's last entry, before the blank line. Third is added at the end behind
    // a blank line of its own.
    writeFile(ini, "[ZELDESK]\n;keep\nTOP=1\n\n[Next]\nA=1\n");
    EXPECT_EQ(p.WritePrivateProfileString("zeldesk", "top", "2"), 1);
    EXPECT_EQ(p.WritePrivateProfileString("ZELDESK", "Left", "3"), 1);
    EXPECT_EQ(p.WritePrivateProfileString("Third", "B", "4"), 1);
    EXPECT_EQ(slurp(ini), "[ZELDESK]\n;keep\ntop=2\nLeft=3\n\n[Next]\nA=1\n\n[Third]\nB=4\n");
    // No value means remove the entry, which differs from writing an empty string: lookup then
    // finds nothing, and the entry in [Next] stays.
    EXPECT_EQ(p.WritePrivateProfileString("ZELDESK", "top", std::nullopt), 1);
    EXPECT_FALSE(p.lookup("ZELDESK", "Top"));
    EXPECT_EQ(p.lookup("Next", "A"), "1");
    // No temporary file is left behind.
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // A file that cannot be written reports 0.
    ProfileFile bad(dir.file("missing/ZELDESK.INI"));
    EXPECT_EQ(bad.WritePrivateProfileString("ZELDESK", "Top", "1"), 0);
}

TEST(Settings, ValueForms) {
    // A number that is not negative gets a blank where the minus sign would stand. The profile
    // writer drops that blank, as " 100" stored as Top=100 shows.
    EXPECT_EQ(Settings::numberText(9.75), " 9.75");
    EXPECT_EQ(Settings::numberText(65280), " 65280");
    EXPECT_EQ(Settings::numberText(16777215), " 16777215");
    EXPECT_EQ(Settings::numberText(-3), "-3");
    EXPECT_EQ(Settings::numberText(0), " 0");
    // A number is read from the longest numeric start of the text, so "12abc" gives 12 and "1e3x"
    // gives 1000, while "-" has no digits and gives nothing. A flag is that number tested against
    // zero, or the word true or false in either case with blanks around it ignored. Text that is
    // neither gives no value, which lets the caller use its default.
    struct {
        const char *text;
        std::optional<double> number;
        std::optional<bool> flag;
    } cases[] = {{" 9.75", 9.75, true}, {"12abc", 12, true},  {"-1", -1, true}, {"0", 0, false},
                 {"True", {}, true},    {"false", {}, false}, {"abc", {}, {}},  {"", {}, {}},
                 {".5", 0.5, true},     {"1e3x", 1000, true}, {"-", {}, {}},    {" FALSE ", {}, false}};
    for (auto &c : cases) {
        EXPECT_EQ(Settings::parseNumber(c.text), c.number) << c.text;
        EXPECT_EQ(Settings::parseFlag(c.text), c.flag) << c.text;
    }
}

// Members are initialised in the order declared: ini is made from dir and s from ini, so the order
// must stay as it is. The file itself does not exist until a test writes it.
struct SettingsFile {
    TempDir dir;
    std::string ini = dir.file("ZELDESK.INI");
    Settings s{ini};
};

TEST(Settings, LayoutSizesAndTheirDefaults) {
    SettingsFile f;
    f.s.ReadLayoutSizes();
    EXPECT_EQ(f.s.NodeLabelWidth, 1000);
    EXPECT_EQ(f.s.NodeLabelHeight, 900);
    EXPECT_EQ(f.s.ControlWidth, 1100);
    EXPECT_EQ(f.s.ControlHeight, 700);
    EXPECT_EQ(f.s.XOffset, 700);
    EXPECT_EQ(f.s.YOffset, 500);
    EXPECT_EQ(f.s.XSpace, 300);
    EXPECT_EQ(f.s.YSpace, 1500);
    // NodeLabelHeight=wide must end as 900, though GetPrivateProfileInt gives 0 for text without
    // digits, so the sizes need a check of the value's form. Negative sizes pass; 99999 is above
    // 32767 and does not.
    writeFile(f.ini, "[ZELDESK]\nNodeLabelWidth=2000\nNodeLabelHeight=wide\nXSpace=-20\nYSpace=99999\n");
    f.s.ReadLayoutSizes();
    EXPECT_EQ(f.s.NodeLabelWidth, 2000);
    EXPECT_EQ(f.s.NodeLabelHeight, 900) << "not a number: the default";
    EXPECT_EQ(f.s.XSpace, -20);
    EXPECT_EQ(f.s.YSpace, 1500) << "out of 16-bit range: the default";
}

TEST(Settings, AppearanceFallsBackToTheSamplesOnMissingOrBadValues) {
    SettingsFile f;
    Appearance d;
    d.NodeLabelBC = 0x00FFFF00;
    d.LineColor = 0x0000FF00;
    d.NodeLabelFont = {"Sans", 9, false, true};
    d.ControlLabelFont = {"Mono", 10, true, false};
    f.s.ReadAppearance(d);
    EXPECT_EQ(f.s.look, d);
    // Fallback works field by field, not font by font. The node font takes its name, 9.75 and bold
    // from the file but italic from d, because "maybe" is no flag. The control font keeps Mono and
    // 10 from d and only loses its bold. A colour of -5 is a number, yet it is refused like the
    // word green.
    writeFile(f.ini,
              "[ZELDESK]\nNodeLabelBC= 255\nLineColor=green\nControlBC=-5\nNodeLabelFontName=  IPAGothic \n"
              "NodeLabelFontSize= 9.75\nNodeLabelFontBold=True\nNodeLabelFontItalic=maybe\n"
              "ControlLabelFontSize=huge\nControlLabelFontBold=0\n");
    f.s.ReadAppearance(d);
    EXPECT_EQ(f.s.look.NodeLabelBC, 255u);
    EXPECT_EQ(f.s.look.LineColor, d.LineColor);
    EXPECT_EQ(f.s.look.ColtrolBC, d.ColtrolBC);
    EXPECT_EQ(f.s.look.NodeLabelFont, (FontChoice{"IPAGothic", 9.75, true, true}));
    EXPECT_EQ(f.s.look.ControlLabelFont, (FontChoice{"Mono", 10, false, false}));
}

TEST(Settings, RouteTypeNamesAreReadOnceUntilForgotten) {
    SettingsFile f;
    EXPECT_EQ(f.s.ReadRouteTypeNames(1), " Issue ");
    EXPECT_EQ(f.s.ReadRouteTypeNames(2), " Approve ");
    EXPECT_EQ(f.s.ReadRouteTypeNames(3), " Reject ");
    // A type with neither an entry nor a built-in name shows its own number. Names come back with
    // one blank on each side, whatever blanks the file has: "  Send  " becomes " Send ".
    EXPECT_EQ(f.s.ReadRouteTypeNames(7), " 7 ");
    EXPECT_EQ(f.s.ReadRouteTypeNames(-2), " -2 ");
    writeFile(f.ini, "[ZELDESK]\nEventName1=  Send  \n");
    EXPECT_EQ(f.s.ReadRouteTypeNames(1), " Issue ") << "kept from the first read";
    f.s.forgetRouteTypeNames();
    EXPECT_EQ(f.s.ReadRouteTypeNames(1), " Send ");
}

TEST(Settings, FailedWriteNamesTheKeyAndGoesOn) {
    TempDir dir;
    Settings s(dir.file("gone/ZELDESK.INI"));
    zeldesk::testing::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(WriteSetting(s, "NodeLabelBC", " 1", "NodeLabelBC", "Setting", boxes));
    // ASSERT rather than EXPECT, since the lines below index the first box and must not run when
    // none was recorded.
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text,
              "ZEL6502 An error has occurred in the WINDOWS API.\n\tWritePrivateProfileString(NodeLabelBC), RC =  0");
    EXPECT_EQ(boxes.asked[0].caption, "Setting");
    EXPECT_EQ(boxes.asked[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.asked[0].icon, MsgIcon::None);
}

TEST(Settings, TheFileIsPerUserEvenBesideAWritableProgram) {
    // Without this precondition the test would prove nothing: code that prefers the program's
    // directory would also pass where that directory cannot be written.
    ASSERT_EQ(::access(programDirectory().c_str(), W_OK), 0) << "the test program's directory is writable";
    TempDir home;
    setenv("XDG_CONFIG_HOME", home.file("cfg").c_str(), 1);
    EXPECT_EQ(settingsFilePath(), home.file("cfg") + "/quorvane/ZELDESK.INI");
    unsetenv("XDG_CONFIG_HOME");
    const char *was = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string oldHome = was ? was : "";
    setenv("HOME", home.path.c_str(), 1);
    EXPECT_EQ(settingsFilePath(), home.file(".config") + "/quorvane/ZELDESK.INI");
    if (was) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST(Settings, AFolderThatIsNotTheUsersOwnIsNeverUsed) {
    const char *was = std::getenv("HOME");
    const std::string oldHome = was ? was : "";
    unsetenv("HOME");
    TempDir cfg;
    ASSERT_EQ(::chmod(cfg.path.c_str(), 0755), 0);
    setenv("XDG_CONFIG_HOME", cfg.path.c_str(), 1);
    const std::string q = cfg.file("quorvane");
    // A refused folder gives an empty path, not the next candidate place. The open folder needs
    // chmod after mkdir because the umask would trim the mode passed to mkdir.
    struct Case {
        const char *what;
        std::function<void()> plant;
        bool used;
    };
    // Only root can give a folder away. For other users the chown fails, the folder stays their
    // own with mode 0700, and it is rightly used; hence !root in the last case.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"made here", [] {}, true},
        {"open to all", [&] { ::mkdir(q.c_str(), 0700), ::chmod(q.c_str(), 0777); }, false},
        {"a link to a private folder",
         [&] {
             ::mkdir(cfg.file("real").c_str(), 0700);
             std::filesystem::create_symlink(cfg.file("real"), q);
         },
         false},
        {"another user's", [&] { ::mkdir(q.c_str(), 0700), (void)::chown(q.c_str(), 65534, 65534); }, !root},
    };
    for (const Case &c : cases) {
        // Removes a link itself, not the folder it points to, so the next case starts with nothing
        // at q.
        std::filesystem::remove_all(q);
        c.plant();
        // symlink_status looks at the link and does not follow it. The comparison below shows that
        // a refused folder is left alone rather than having its mode tightened.
        std::filesystem::file_status before = std::filesystem::symlink_status(q);
        EXPECT_EQ(settingsFilePath(), c.used ? q + "/ZELDESK.INI" : "") << c.what;
        if (c.used) continue;
        EXPECT_EQ(std::filesystem::symlink_status(q).permissions(), before.permissions()) << c.what << ": unchanged";
        EXPECT_FALSE(std::filesystem::exists(q + "/ZELDESK.INI")) << c.what;
    }
    unsetenv("XDG_CONFIG_HOME");
    // No HOME: the home of the password database, never a shared folder.  As
    // a user whose home does not exist there is no place at all.
    std::string why = zeltest::asUnprivileged([]() -> std::string {
        // The string carries the outcome: empty is a pass, this marker skips the check where the
        // password database gives another home, and other text is the failure shown.
        if (zelcommon::passwordHome() != "/nonexistent") return "not the test user";
        std::string p = settingsFilePath();
        return p.empty() ? "" : "settings at " + p;
    });
    if (why != "not the test user") {
        EXPECT_EQ(why, "");
    }
    if (was) setenv("HOME", oldHome.c_str(), 1);
}

TEST(InstanceLock, RefusesASecondHolderUntilTheFirstIsGone) {
    TempDir dir;
    std::string path = dir.file("zeldesk.lock");
    // Held by pointer so that the test can end the first holder's life at a chosen moment. Both
    // holders live in one process, so the lock must conflict there too; a POSIX record lock, owned
    // by the process, would let the second in.
    auto first = std::make_unique<InstanceLock>(path);
    EXPECT_TRUE(first->acquire());
    InstanceLock second(path);
    EXPECT_FALSE(second.acquire());
    first.reset();
    // The same object that was refused before can try again and succeed.
    EXPECT_TRUE(second.acquire());
    EXPECT_FALSE(InstanceLock(dir.file("no/such/dir.lock")).acquire());
}

TEST(InstanceLock, DefaultPathIsInAPrivateDirectory) {
    TempDir home;
    std::filesystem::create_directory(home.path / "open");
    std::filesystem::permissions(home.path / "open", std::filesystem::perms::all);
    setenv("XDG_CONFIG_HOME", home.file("cfg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.file("open").c_str(), 1);
    EXPECT_EQ(InstanceLock::defaultPath(), home.file("cfg") + "/quorvane/zeldesk.lock") << "world-writable: not used";
    // Only the mode changes, so it alone decides whether the runtime directory is taken over the
    // configuration folder.
    std::filesystem::permissions(home.path / "open", std::filesystem::perms::owner_all);
    EXPECT_EQ(InstanceLock::defaultPath(), home.file("open") + "/quorvane-zeldesk.lock");
    // The folder was made by the first defaultPath call. Had it not been, the status would carry
    // perms::unknown, whose bits also fail this check.
    auto mode = std::filesystem::status(home.path / "cfg" / "quorvane").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::others_all, std::filesystem::perms::none);
}

}  // namespace
