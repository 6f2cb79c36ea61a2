// The mark of the program's .wasm, its SHA-256 hash and length, which the
// build writes over the zeros once the program is linked; the page checks
// the .wasm against it before starting the two (page.js).
Module['programSeal'] = 'vardholm-program:0000000000000000000000000000000000000000000000000000000000000000:000000000000';
