// expect: 3:1 override id 1 is used twice
@id(1) override a: f32;
@id(1) override b: f32;
