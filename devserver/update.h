#pragma once
// The release index and signed archives the app's self-updater reads, as the maker's
// static host serves them, and the community QR image. The signing key pair is made
// at start and lives only in this process; tests learn its public half from "/__dev/update".

#include <httplib.h>

#include <memory>
#include <string>

namespace vtdev {

class App;

class UpdateFeed {
public:
    UpdateFeed();
    ~UpdateFeed();

    // Serves a path below "/vantle/"; false when there is no such file.
    bool serve(const std::string& path, httplib::Response& res);

    struct Release {
        std::string platform = "linux";
        std::string version = "0.3.25";
        int build = 31;
        // "none", "byte" (one archive byte changed), "signature" (signature of something else),
        // "size" (the index understates the size), "relabel" (an older signed archive listed as
        // this version), "missing" (the index has no entry for the platform)
        std::string tamper = "none";
    };
    const Release& release() const { return release_; }
    void configure(Release release);
    std::string publicKeyBase64() const;

private:
    struct Built;
    void rebuild();

    struct Key;
    std::unique_ptr<Key> key_;
    Release release_;
    std::unique_ptr<Built> built_;
};

}  // namespace vtdev
