// test support placeholder
