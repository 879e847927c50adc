// The reader program: reads the files the scanner hands it, one at a time,
// and answers with their readings. The scanner starts it as a child process.

#include "quorvane/scanner/reader_process.h"

int main() { return quorvane::scanner::reader_main(); }
