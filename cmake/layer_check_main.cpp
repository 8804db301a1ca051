// The program of a layer check (korva_layer_check in CMakeLists.txt): it calls nothing; the
// layer's objects are linked in whole, so that each of their calls must resolve.
int main() { return 0; }
