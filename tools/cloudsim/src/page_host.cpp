#include "cloudsim/page_host.h"

#include <stdexcept>

namespace cloudsim {

PageHost::PageHost(TestCa& ca, SafetyOptions safety)
    : server_([&] {
        ServerOptions o = ServerOptions::Https(ca);
        o.safety = safety;
        return o;
      }()) {
  for (size_t i = 0; i < kPageRowCount; ++i) {
    const std::string* text = PageFile(kPageRows[i].file);
    if (text == nullptr) {
      throw std::runtime_error(std::string("page host: no page file ") + kPageRows[i].file);
    }
    Response r = Response::Text(200, *text, "text/html; charset=utf-8");
    // Test pages change with the tree; a stale copy would hide that.
    r.headers.push_back({"Cache-Control", "no-store"});
    server_.Route("GET", kPageRows[i].path, r);
  }
}

PageHost::~PageHost() { Stop(); }

void PageHost::Stop() { server_.Stop(); }

std::string PageHost::Url(const std::string& path) const { return server_.Url(path); }

uint16_t PageHost::port() const { return server_.port(); }

}  // namespace cloudsim
