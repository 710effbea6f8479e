// Stand-ins for the few utilities the models need until the shell's utility
// library is linked: the build date, time stamps, the IPv4 lookup and the
// AES and Base64 helpers that read passwords of older login-user files.
#ifndef SHELLMODEL_SRC_UTILSHIM_H
#define SHELLMODEL_SRC_UTILSHIM_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shellshim {

// The build date as "yyyyMMdd".
std::string CompileDate();
// Now, local time: "yyyyMMddHHmmss" and "yyyy-MM-dd HH:mm:ss.SSS".
std::string NowStamp();
std::string NowPrecise();
// The first IPv4 address of name in network byte order, 0 when none.
uint32_t ResolveIpv4(const std::string& name);
// Base64 of the text's bytes with padding.
std::string Base64(const std::string& text);
// AES-256-CBC, zero vector, PKCS#7, key text zero-padded to 32 bytes.
std::optional<std::string> Aes256Decrypt(const std::vector<uint8_t>& data, const std::string& key);
std::optional<std::vector<uint8_t>> Aes256Encrypt(const std::string& text, const std::string& key);

}  // namespace shellshim

#endif  // SHELLMODEL_SRC_UTILSHIM_H
