// A DLL with nothing in it but the product's version resource, for reading
// the version back the way the settings store reads it from station.dll.
extern "C" int VersionProbe(void) { return 0; }
