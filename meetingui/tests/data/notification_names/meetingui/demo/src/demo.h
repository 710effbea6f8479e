// A fixture header: a text in a comment, "Known", is no fault.
#pragma once
namespace demo {
constexpr char kUnlisted[] = "UnlistedName";
}
class Demo {
 public:
  void start();
};
