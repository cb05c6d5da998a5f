#!/bin/echo first second
