// expect: 3:1 directives must come before declarations
const a = 1;
diagnostic(off, derivative_uniformity);
