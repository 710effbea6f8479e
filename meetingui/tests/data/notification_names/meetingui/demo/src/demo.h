// A fixture header: a text in a comment, "Known", is no fault.
#pragma once
class Demo {
 public:
  void start();
};
