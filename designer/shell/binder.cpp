/*
 * Finds functions in a shared library on demand. resolve answers from symbols_ when it can;
 * otherwise it loads the library if needed and asks dlsym. Failures throw BindError and are not
 * stored, so a later call tries again.
 */
#include "binder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace zeldesk {

std::string programDirectory() {
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from n; on failure the empty
    // result makes load skip the first search.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LibraryBinder::LibraryBinder(std::string fileName) : fileName_(std::move(fileName)) {}

LibraryBinder::~LibraryBinder() {
    // Addresses handed out by resolve are no longer valid after this.
    if (handle_) dlclose(handle_);
}

void LibraryBinder::load() {
    // Beside the program first, then the ordinary search.
    std::string dir = programDirectory();
    if (!dir.empty() && fileName_.find('/') == std::string::npos)
        handle_ = dlopen((dir + fileName_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw BindError(BindError::LibraryNotFound, "File not found: " + fileName_);
}

void *LibraryBinder::resolve(const char *declaredName) {
    std::string name(declaredName);
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto it = symbols_.find(name); it != symbols_.end()) return it->second;
    if (!handle_) load();
    void *p = dlsym(handle_, name.c_str());
    if (!p) throw BindError(BindError::FunctionNotFound, "Function not found in " + fileName_ + ": " + name);
    symbols_.emplace(std::move(name), p);
    return p;
}

}  // namespace zeldesk
