/*
 * Runs a seeded server out of a new temporary directory for the life of one TempServer. The
 * constructor notes the old LEDRA_CONFIG before it replaces it, then seeds. The destructor ends
 * the library first, and only then takes the configuration and the directory away.
 */
#include "ledra_testing.h"

#include "ledra.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ledra::testing {

std::string LocalDescription() {
    std::ifstream in(LEDRA_SEED_FILE, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempServer::TempServer(const std::string &description) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "ledra-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        error_ = "mkdtemp failed";
        return;
    }
    dir_ = tmpl;
    config_ = dir_ + "/ledra.conf";
    if (const char *old = getenv("LEDRA_CONFIG")) {
        hadConfig_ = true;
        oldConfig_ = old;
    }
    setenv("LEDRA_CONFIG", config_.c_str(), 1);
    ok_ = seed(description);
}

bool TempServer::seed(const std::string &description) {
    char err[1024];
    if (LedraAdminSeed(description.c_str(), config_.c_str(), (dir_ + "/servers").c_str(), err, sizeof err)) {
        error_ = err;
        return false;
    }
    return true;
}

TempServer::~TempServer() {
    LedraProcessTerm();
    if (hadConfig_) setenv("LEDRA_CONFIG", oldConfig_.c_str(), 1);
    else unsetenv("LEDRA_CONFIG");
    // Empty when mkdtemp failed, and then there is nothing to remove. The error_code overload
    // keeps the destructor from throwing.
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

}  // namespace ledra::testing
