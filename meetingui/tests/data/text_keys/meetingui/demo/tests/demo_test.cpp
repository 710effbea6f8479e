// Tests are not read.
void test() { QMBundleText("ONLY_IN_A_TEST"); }
