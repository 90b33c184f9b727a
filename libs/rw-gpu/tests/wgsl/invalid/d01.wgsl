// expect: 2:1 unknown diagnostic severity 'loud'
diagnostic(loud, derivative_uniformity);
