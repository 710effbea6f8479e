// A source of the fixture; the fixture is only configured.
