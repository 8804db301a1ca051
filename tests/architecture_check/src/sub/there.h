// In a folder the map does not name.
int there();
