// Runs a check as a user whom file modes bind: in a forked child that, when
// the test runs as root, drops to uid and gid 65534 first.  The check returns
// an empty text when it holds, else what went wrong; the caller gets that text
// (or why the child could not run it).
#ifndef ZELCOMMON_TESTING_UNPRIVILEGED_H
#define ZELCOMMON_TESTING_UNPRIVILEGED_H

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zeltest {

constexpr uid_t kUnprivilegedId = 65534;

template <class Check>
std::string asUnprivileged(Check check) {
    int p[2];
    if (::pipe(p) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(p[0]);
        std::string why;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
            why = "could not drop to uid 65534";
        if (why.empty()) why = check();
        if (!why.empty() && ::write(p[1], why.data(), why.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(p[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " (the child ended abnormally)";
    return got;
}

}  // namespace zeltest

#endif
