#pragma once
// The files of the agent library, all named after the host executable: the
// host "station" loads "station.so" from its own directory, and installs the
// "station.new" that the version check downloaded into the current one.
#include <string>

struct LibraryFiles {
  std::string library;   // <executable's directory>/<base name>.so
  std::string previous;  // <library>.old: the replaced library, kept until the new one has loaded
  std::string download;  // <current directory>/<base name>.new
  std::string rejected;  // <download>.rejected: a download that did not load
};

LibraryFiles LibraryFilesOfThisHost();
