// What the projection records say about this computer. Each call reads the
// system afresh; any thread.
#ifndef RUNTIME_HOST_DETAILS_H
#define RUNTIME_HOST_DETAILS_H

#include <string>

namespace qmp {

// "Unable to get IP Address": GetIPAddress's text when no address is found.
extern const char kNoIpAddress[];

// The system's name, release and machine type as uname reports them, joined
// by "_" (Linux_6.1.0-18-amd64_x86_64); empty when uname fails.
std::string GetOsDescription();

// The hardware address of the first Ethernet-type interface in the system's
// interface list, as lower-case hex pairs joined by ":"; empty without one.
std::string GetMacAddress();

// The IPv4 address, in dotted decimal, of the interface that carries the
// default route (the one of lowest metric), else of the first interface that
// is not a loopback, else kNoIpAddress.
std::string GetIPAddress();

}  // namespace qmp

#endif  // RUNTIME_HOST_DETAILS_H
