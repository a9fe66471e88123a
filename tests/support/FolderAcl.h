#pragma once
// Gives a folder a POSIX ACL in the kernel's own form, for tests of who may write in a folder.
#include <sys/xattr.h>

#include <cstdint>
#include <string>

namespace corvo::test {

// Gives `path` an ACL (the access one, or with `inherited` the default one new entries take) with a
// named entry for the user `uid`; false where the file system keeps none.
inline bool setFolderAcl(const std::string& path, std::uint32_t uid, std::uint16_t perms, bool inherited) {
    std::string acl = {2, 0, 0, 0}; // version 2, little-endian
    const auto entry = [&acl](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        for (int i = 0; i < 2; ++i)
            acl += static_cast<char>((tag >> (8 * i)) & 0xff);
        for (int i = 0; i < 2; ++i)
            acl += static_cast<char>((perm >> (8 * i)) & 0xff);
        for (int i = 0; i < 4; ++i)
            acl += static_cast<char>((id >> (8 * i)) & 0xff);
    };
    const std::uint32_t none = 0xffffffff;
    entry(0x01, 7, none); // the owner
    entry(0x02, perms, uid);
    entry(0x04, 0, none);     // the owning group
    entry(0x10, perms, none); // the mask, as setfacl computes it
    entry(0x20, 0, none);     // others
    return ::setxattr(path.c_str(), inherited ? "system.posix_acl_default" : "system.posix_acl_access", acl.data(),
                      acl.size(), 0) == 0;
}

} // namespace corvo::test
