/*
 * Checks which folders makePrivateDirectory and isPrivateDirectory accept, and that passwordHome
 * agrees with the password database. The folder cases run in an unprivileged callback against one
 * folder made beforehand by the calling process and several made by the callback itself.
 * Mismatches come back as text, which must be empty.
 */
#include "zelcommon/privatedir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;
using zelcommon::isPrivateDirectory;
using zelcommon::makePrivateDirectory;

TEST(PrivateDirectory, OnlyARealFolderOfOneselfThatNobodyElseMayWrite) {
    // As a user whom another user's folders can meet: the cases made by the
    // parent (root when the test runs as root) are someone else's.
    std::string t = (fs::temp_directory_path() / "zelcommon-dir-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(t.data()));
    const fs::path dir = t;
    // mkdtemp makes the folder 0700; without this another user could not reach "theirs" inside it.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    // Refused whoever runs the test: under root it has another owner, and otherwise its mode lets
    // others write.
    fs::create_directory(dir / "theirs");
    ::chmod((dir / "theirs").c_str(), 0777);
    const bool root = ::geteuid() == 0;
    std::string why = zeltest::asUnprivileged([&]() -> std::string {
        std::string own = (fs::temp_directory_path() / "zelcommon-own-XXXXXX").string();
        if (!mkdtemp(own.data())) return "mkdtemp failed";
        const fs::path mine = own;
        struct Case {
            fs::path path;
            mode_t mode;  // 0: left as made
            bool link;
            bool make, isPrivate;
        };
        fs::create_directory(mine / "target");
        // Write permission for group or others decides: 0757 and 0770 are refused, while 0750 lets
        // the group only read and passes. A missing parent is not created.
        const Case cases[] = {
            {mine / "new", 0, false, true, true},          {mine / "open", 0757, false, true, false},
            {mine / "group", 0770, false, true, false},    {mine / "closed", 0750, false, true, true},
            {mine / "link", 0, true, true, false},         {mine / "missing" / "x", 0, false, false, false},
            {dir / "theirs", 0, false, false, false},     {"", 0, false, false, false},
        };
        std::string out;
        for (const Case &c : cases) {
            if (c.mode) {
                ::mkdir(c.path.c_str(), 0700);
                ::chmod(c.path.c_str(), c.mode);
            }
            // The link leads to a real folder of the same user, so being a link is the only ground
            // for refusing it.
            if (c.link) fs::create_symlink(mine / "target", c.path);
            bool made = makePrivateDirectory(c.path.string());
            // Making must report success just when the path ends up private, also for a folder
            // that was already there.
            if (made != c.isPrivate || isPrivateDirectory(c.path.string()) != c.isPrivate)
                out += c.path.string() + ": " + std::to_string(made) + "; ";
            struct stat st;
            // A refused folder must keep its mode and not be tightened; lstat looks at the path
            // itself.
            if (c.mode && (::lstat(c.path.c_str(), &st) != 0 || (st.st_mode & 07777) != c.mode))
                out += c.path.string() + ": an existing folder was changed; ";
        }
        fs::remove_all(mine);
        return out;
    });
    EXPECT_EQ(why, "");
    if (root) {
        // Back in the root process the folder is one's own, so here its mode 0777 alone must be
        // enough to refuse it.
        EXPECT_FALSE(isPrivateDirectory((dir / "theirs").string())) << "others may write it";
    }
    fs::remove_all(dir);
}

TEST(PrivateDirectory, HomeComesFromThePasswordDatabase) {
    ::unsetenv("HOME");
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    // With HOME unset, the result cannot have come from the environment.
    EXPECT_EQ(zelcommon::passwordHome(), pw->pw_dir);
}

}  // namespace
