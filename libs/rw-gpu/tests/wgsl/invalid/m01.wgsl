// expect: 2:49 bgra8unorm-storage feature
@group(0) @binding(0) var t: texture_storage_2d<bgra8unorm, write>;
