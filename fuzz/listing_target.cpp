// The set-up of the targets that run hexweld's phases over listings they
// place (listing_fuzz, pipeline_fuzz): their own scratch folder, stdout
// silenced, and fuzz::kPlacedListing handed over as the listing whenever the
// phase under test runs the debugger.
#include "debugger/exchange_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratchFolder(argc, argv);
  fuzz::silenceStdout();
  fuzz::placeListingsThroughComspec(fuzz::kPlacedListing, hexweld::kListingFile);
  return 0;
}
