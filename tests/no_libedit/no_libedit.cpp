// A library named libedit.so.2 that holds none of libedit's functions: found
// first along LD_LIBRARY_PATH, it stands for a system whose libedit is
// missing or unusable.
extern "C" int not_libedit() { return 0; }
