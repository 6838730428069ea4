// Binds a shared library by file name at its first use, and each function by
// the upper-case form of its declared name at its first call; both are kept
// for the rest of the run.
#ifndef ZELDESK_BINDER_H
#define ZELDESK_BINDER_H

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace zeldesk {

// A library or function that cannot be bound.  number is 53 for a library
// file that cannot be found or loaded, 453 for a missing function.
class BindError : public std::runtime_error {
public:
    enum { LibraryNotFound = 53, FunctionNotFound = 453 };
    BindError(int number, const std::string &description) : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

class LibraryBinder {
public:
    // fileName: "libzeldlib.so", "libzelbridg.so", "libzelgen.so".
    explicit LibraryBinder(std::string fileName);
    ~LibraryBinder();
    LibraryBinder(const LibraryBinder &) = delete;
    LibraryBinder &operator=(const LibraryBinder &) = delete;

    const std::string &fileName() const { return fileName_; }
    // Address of the export named by the upper-case form of declaredName
    // ("ZELDBeginGet" -> ZELDBEGINGET).  Throws BindError.
    void *resolve(const char *declaredName);
    bool loaded() const { return handle_ != nullptr; }

private:
    void load();

    std::string fileName_;
    void *handle_ = nullptr;
    std::unordered_map<std::string, void *> symbols_;
};

// The directory of the running program, with a trailing "/".
std::string programDirectory();

}  // namespace zeldesk

#endif
