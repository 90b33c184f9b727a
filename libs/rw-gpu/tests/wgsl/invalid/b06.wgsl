// expect: 2:8 unknown extension 'shaders_go_fast'
enable shaders_go_fast;
