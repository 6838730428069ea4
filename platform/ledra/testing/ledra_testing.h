// Test fixtures: a real server seeded in a temporary directory.
//
//   ledra::testing::TempServer server;            // seeds tools/seed/local.server
//   ASSERT_TRUE(server.ok()) << server.error();
//   // LEDRA_CONFIG now names the server's configuration; "$QV_FormServer"
//   // names server.name() ("CN=Local/O=Quorvane").
//
// The directory is removed and LEDRA_CONFIG restored when the object goes.
// Extra description text (more servers, databases, documents) can be given.
#ifndef LEDRA_TESTING_H
#define LEDRA_TESTING_H

#include <string>

namespace ledra::testing {

// Text of tools/seed/local.server.
std::string LocalDescription();

class TempServer {
public:
    explicit TempServer(const std::string &description = LocalDescription());
    ~TempServer();
    TempServer(const TempServer &) = delete;
    TempServer &operator=(const TempServer &) = delete;

    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }
    const std::string &dir() const { return dir_; }        // temporary root
    const std::string &config() const { return config_; }  // configuration file
    std::string name() const { return "CN=Local/O=Quorvane"; }
    std::string serverDir() const { return dir_ + "/servers/local"; }  // data directory
    // Network path of a database on the seeded server ("Quorvane\\ZELDEFS.LDB").
    std::string netPath(const std::string &db) const { return name() + "::" + db; }
    // Seeds a further description into the same configuration.
    bool seed(const std::string &description);

private:
    bool ok_ = false;
    std::string error_, dir_, config_, oldConfig_;
    bool hadConfig_ = false;
};

}  // namespace ledra::testing

#endif
